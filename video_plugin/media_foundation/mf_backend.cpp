/*
 * Opens Media Foundation source readers and sink writers on files, reports whether the needed
 * encoders are registered, and writes JPEG posters through the Windows Imaging Component. The
 * backend keeps no state of its own. A caller first holds the scope from startRuntime, because the
 * calls here rely on COM and Media Foundation having been started, and releases readers and
 * writers before that scope ends. openReader and openWriter pass the single COM reference they
 * obtain on to the MfReader or MfWriter they return.
 */
#include "video_plugin/media_foundation/mf_backend.h"

// windows.h (through mf_media.h) comes before the imaging and automation headers.
#include "video_plugin/media_foundation/mf_media.h"
// clang-format off
#include <oleauto.h>
#include <wincodec.h>
// clang-format on

namespace zantu_desktop_video {

using media_foundation::ComPtr;

namespace {

// Remembers which of the two starts succeeded, so the destructor undoes exactly those.
class MfRuntimeScope final : public RuntimeScope {
public:
    MfRuntimeScope() {
        // S_FALSE means COM was already running on this thread, but it still needs a matching
        // CoUninitialize. A thread already in another apartment mode gets a failure, which must
        // not be undone.
        comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));  // S_FALSE counts
        mfStarted_ = SUCCEEDED(MFStartup(MF_VERSION, MFSTARTUP_LITE));
    }
    ~MfRuntimeScope() override {
        // Reverse order of the constructor: Media Foundation goes down while COM is still up.
        if (mfStarted_) {
            MFShutdown();
        }
        if (comStarted_) {
            CoUninitialize();
        }
    }
    // Only Media Foundation decides; a failed COM start alone does not make the scope unavailable.
    bool available() const override { return mfStarted_; }

private:
    bool comStarted_ = false;
    bool mfStarted_ = false;
};

// Whether a synchronous encoder transform of `category` produces `subtype`.
bool hasEncoder(const GUID& category, const GUID& major, const GUID& subtype) {
    const MFT_REGISTER_TYPE_INFO output{major, subtype};
    IMFActivate** activates = nullptr;
    UINT32 count = 0;
    // The null input type accepts encoders for any input format. Asking for synchronous transforms
    // leaves asynchronous hardware encoders out of the count.
    const HRESULT hr = MFTEnumEx(category, MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_SORTANDFILTER, nullptr,
                                 &output, &activates, &count);
    // Each entry carries its own reference, and the array itself is a separate task allocation, so
    // both have to be given back.
    for (UINT32 i = 0; i < count; ++i) {
        activates[i]->Release();
    }
    CoTaskMemFree(activates);
    return SUCCEEDED(hr) && count > 0;
}

}  // namespace

std::unique_ptr<RuntimeScope> MfBackend::startRuntime() {
    return std::make_unique<MfRuntimeScope>();
}

EncoderSupport MfBackend::findEncoders() {
    return {hasEncoder(MFT_CATEGORY_VIDEO_ENCODER, MFMediaType_Video, MFVideoFormat_H264),
            hasEncoder(MFT_CATEGORY_AUDIO_ENCODER, MFMediaType_Audio, MFAudioFormat_AAC)};
}

MediaResult MfBackend::openReader(const std::filesystem::path& path, bool advancedVideoProcessing,
                                  std::unique_ptr<MediaReader>* reader, ReaderOpenStep* failedStep) {
    ComPtr<IMFAttributes> attributes;
    if (advancedVideoProcessing) {
        // The 1 is only the initial capacity of the attribute store.
        HRESULT hr = MFCreateAttributes(attributes.put(), 1);
        if (SUCCEEDED(hr)) {
            hr = attributes->SetUINT32(MF_SOURCE_READER_ENABLE_ADVANCED_VIDEO_PROCESSING, TRUE);
        }
        if (FAILED(hr)) {
            *failedStep = ReaderOpenStep::Attributes;
            return hr;
        }
    }
    ComPtr<IMFSourceReader> source;
    // Without advanced processing the attribute pointer is null, which gives a reader with default
    // settings.
    const HRESULT hr = MFCreateSourceReaderFromURL(path.c_str(), attributes.get(), source.put());
    if (FAILED(hr)) {
        *failedStep = ReaderOpenStep::Open;
        return hr;
    }
    *reader = std::make_unique<media_foundation::MfReader>(std::move(source));
    return kMediaOk;
}

MediaResult MfBackend::openWriter(const std::filesystem::path& path, std::unique_ptr<MediaWriter>* writer) {
    ComPtr<IMFSinkWriter> sink;
    const HRESULT hr = MFCreateSinkWriterFromURL(path.c_str(), nullptr, nullptr, sink.put());
    if (FAILED(hr)) {
        return hr;
    }
    *writer = std::make_unique<media_foundation::MfWriter>(std::move(sink));
    return kMediaOk;
}

bool MfBackend::writeJpeg(const std::filesystem::path& path, const uint8_t* bgr, int32_t width,
                          int32_t height, float quality) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    const UINT stride = static_cast<UINT>(width) * 3;
    // Multiplied in 64 bits, since WritePixels takes the total as a UINT. At 640 by 360 the stride
    // is 1920 and the total 691200 bytes.
    const UINT64 bytes = static_cast<UINT64>(stride) * static_cast<UINT>(height);
    if (bytes > UINT_MAX) {
        return false;
    }
    ComPtr<IWICImagingFactory> factory;
    // From here on each step runs only when all earlier ones succeeded, so the first failure falls
    // through to the final return.
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory, reinterpret_cast<void**>(factory.put()));
    ComPtr<IWICStream> stream;
    if (SUCCEEDED(hr))
        hr = factory->CreateStream(stream.put());
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    ComPtr<IWICBitmapEncoder> encoder;
    if (SUCCEEDED(hr))
        hr = factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, encoder.put());
    if (SUCCEEDED(hr))
        hr = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    if (SUCCEEDED(hr))
        hr = encoder->CreateNewFrame(frame.put(), options.put());
    // The quality has to go into the property bag before frame->Initialize, which reads it.
    if (SUCCEEDED(hr) && options) {
        PROPBAG2 option{};
        option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_R4;
        value.fltVal = quality;
        options->Write(1, &option, &value);  // the encoder's default quality is fine too
        VariantClear(&value);
    }
    if (SUCCEEDED(hr))
        hr = frame->Initialize(options.get());
    if (SUCCEEDED(hr))
        hr = frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height));
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (SUCCEEDED(hr))
        hr = frame->SetPixelFormat(&format);
    // SetPixelFormat overwrites its argument with the format the encoder will really use, so a
    // changed value means our rows would be misread.
    if (SUCCEEDED(hr) && format != GUID_WICPixelFormat24bppBGR) {
        hr = E_FAIL;  // the encoder wants another layout than the rows we have
    }
    if (SUCCEEDED(hr)) {
        hr = frame->WritePixels(static_cast<UINT>(height), stride, static_cast<UINT>(bytes),
                                const_cast<BYTE*>(bgr));
    }
    if (SUCCEEDED(hr))
        hr = frame->Commit();
    // The frame is committed before the encoder; the JPEG is complete only after both.
    if (SUCCEEDED(hr))
        hr = encoder->Commit();
    return SUCCEEDED(hr);
}

}  // namespace zantu_desktop_video
