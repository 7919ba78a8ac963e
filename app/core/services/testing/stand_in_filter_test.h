#pragma once
// StandInHttpTest with the account's content filter over the stand-in's profile interface, made in
// `SetUp` on the same preferences and fake clock (from noon on 15 June 2025 unless another start is
// given): the set-up of the services that ask the filter (age signals, the reply models).

#include <memory>

#include "core/content_filter/content_filter_service.h"
#include "core/services/testing/stand_in_http_test.h"

namespace zt::testing {

class StandInFilterTest : public StandInHttpTest {
protected:
    StandInFilterTest() : StandInHttpTest(QDateTime(QDate(2025, 6, 15), QTime(12, 0))) {}
    explicit StandInFilterTest(const QDateTime& now) : StandInHttpTest(now) {}

    void SetUp() override {
        StandInHttpTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        filter_ = std::make_unique<ContentFilterService>(
            std::make_unique<HttpContentFilterApi>(*http_, profileBase()), *preferences_, clock_);
    }

    std::unique_ptr<ContentFilterService> filter_;
};

}  // namespace zt::testing
