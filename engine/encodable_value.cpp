#include "engine/encodable_value.h"

#include <QStringList>
#include <ostream>

namespace zt::engine {

const EncodableValue* findValue(const EncodableMap& map, const QString& key) {
    auto it = map.find(EncodableValue(key));
    return it == map.end() ? nullptr : &it->second;
}

namespace {

template <typename T>
QString describeNumbers(const char* kind, const std::vector<T>& list) {
    QStringList parts;
    parts.reserve(qsizetype(list.size()));
    for (const auto& v : list) {
        parts << QString::number(v);
    }
    return QLatin1String(kind) + QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
}

}  // namespace

QString describe(const EncodableValue& value) {
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return QStringLiteral("null");
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? QStringLiteral("true") : QStringLiteral("false");
            } else if constexpr (std::is_same_v<T, int32_t>) {
                return QString::number(v);
            } else if constexpr (std::is_same_v<T, int64_t>) {
                return QString::number(v) + QStringLiteral("L");
            } else if constexpr (std::is_same_v<T, double>) {
                return QString::number(v, 'g', 17);
            } else if constexpr (std::is_same_v<T, QString>) {
                return QLatin1Char('"') + v + QLatin1Char('"');
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                return QStringLiteral("bytes[") + QString::fromLatin1(v.toHex(' ')) + QLatin1Char(']');
            } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
                return describeNumbers("int32", v);
            } else if constexpr (std::is_same_v<T, std::vector<int64_t>>) {
                return describeNumbers("int64", v);
            } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                return describeNumbers("float32", v);
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                return describeNumbers("float64", v);
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                QStringList parts;
                for (const auto& item : v) {
                    parts << describe(item);
                }
                return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
            } else {
                QStringList parts;
                for (const auto& [key, item] : v) {
                    parts << describe(key) + QLatin1String(": ") + describe(item);
                }
                return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
            }
        },
        value.variant());
}

void PrintTo(const EncodableValue& value, std::ostream* out) {
    *out << describe(value).toStdString();
}

}  // namespace zt::engine
