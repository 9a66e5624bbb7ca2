/*
 * Provides one shared TProgress that drops every report and never asks to stop, for work that has
 * no window.
 */
#include "data/ProgressUnit.h"

namespace {
class TNoProgress final : public TProgress {
public:
    void SetCaption(const QString &) override {}
    void SetMaximum(qint64) override {}
    void SetPosition(qint64) override {}
    bool StopPressed() override { return false; }
};
} // namespace

TProgress &NoProgress()
{
    static TNoProgress none;
    return none;
}
