// ============================================================================
//  zTestSupport.cpp - Fatal capture, log recording and the tests' main
// ============================================================================
#include "zTestSupport.h"

#include <gtest/gtest.h>

namespace {
// Collects log lines and turns Fatal reports into exceptions. Recorders and captures each form a
// stack through a static top pointer: a constructor saves the current hook and top and installs
// itself, and the destructor puts both back. They must therefore be destroyed in the reverse order
// of their construction, as scoped locals are.
zCLogRecorder*  s_recorder = nullptr;
zCFatalCapture* s_capture = nullptr;

// Every test program starts with the reporter in its headless state: no
// console noise, error boxes logged only, viewer output on so that lines
// reach the recorders.
class zCTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { zLOG::Init(); }
    void TearDown() override { zLOG::Done(); }
};
} // namespace

zCLogRecorder::zCLogRecorder()
    : previousHook(zLOG::viewerHook), previousRecorder(s_recorder)
{
    s_recorder = this;
    zLOG::viewerHook = &zCLogRecorder::Receive;
}

zCLogRecorder::~zCLogRecorder()
{
    s_recorder = previousRecorder;
    zLOG::viewerHook = previousHook;
}

void zCLogRecorder::Receive(int isCommand, const zTEXT& text)
{
    // The whole chain gets the text, not just the newest recorder, so a recorder nested inside a
    // capture does not hide lines from the outer ones.
    for (zCLogRecorder* r = s_recorder; r; r = r->previousRecorder)
        (isCommand ? r->commands : r->lines).push_back(text);
}

bool zCLogRecorder::Contains(const std::string& part) const
{
    return Count(part) > 0;
}

int zCLogRecorder::Count(const std::string& part) const
{
    // Counts lines, not occurrences: a line holding `part` twice adds one, and an empty `part`
    // matches each line. Viewer commands are not searched.
    int n = 0;
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos)
            ++n;
    return n;
}

zCFatalCapture::zCFatalCapture()
    : previousExit(zLOG::exitCallback), previousCapture(s_capture)
{
    s_capture = this;
    zLOG::exitCallback = &zCFatalCapture::OnExit;
}

zCFatalCapture::~zCFatalCapture()
{
    s_capture = previousCapture;
    zLOG::exitCallback = previousExit;
}

void zCFatalCapture::OnExit()
{
    zCFatalCapture* self = s_capture;
    // The newest recorded line is taken as the report, and the text stays empty when nothing was
    // recorded.
    std::string line = self && !self->recorder.Lines().empty() ? self->recorder.Lines().back() : std::string();
    if (self) {
        ++self->count;
        self->lastFatal = line;
    }
    // Count and line are stored before this, because the throw leaves the function and unwinds
    // through the reporter into the test.
    throw zTFatalReport(line);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new zCTestEnvironment);
    return RUN_ALL_TESTS();
}
