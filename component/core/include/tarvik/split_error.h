#pragma once

// How the split of a drawing failed, as values a caller can say in its own words. The error's
// description says the same in English, for a report; it is never to be read for the cause.

#include <cadhost/host_error.h>
#include <sheetcut/error.h>

#include <string>
#include <utility>
#include <vector>

namespace tarvik {

// Why one frame of a split was not written, or not plotted.
struct FrameFault {
  enum class Cause {
    Other,             // none of the below; the description says why
    System,            // the system refused a step of writing (or plotting): see `file`
    Exists,            // another file took the child's name
    FolderNotCreated,  // the output folder could not be created (`file`: the system's answer)
    Unrecognised,      // no template recognised the frame's title block
  };
  int frame = 0;      // the frame's running number in the drawing
  bool plot = false;  // its plot failed (the frame itself may still be written)
  Cause cause = Cause::Other;
  cadhost::FileFault file;
};

struct SplitFault {
  enum class Kind {
    Other,         // none of the below; the description says why
    PathHoldsNul,  // the drawing's path holds a NUL character
    Drawing,       // the drawing could not be opened or read: see hostCode and file
    Frames,        // frames were not written or not plotted: see frames
  };
  Kind kind = Kind::Other;
  // Kind::Drawing: the host's error, and the step, error number or damaged place it names.
  cadhost::HostError::Code hostCode = cadhost::HostError::Io;
  cadhost::FileFault file;
  // Kind::Frames: every failure in the order of the frames (a frame may fail twice, its plot
  // and then its write), and how many frames failed.
  std::vector<FrameFault> frames;
  int framesFailed = 0;
};

// The error CAD::SplitDwg raises: the number and description of every component error, and the
// fault behind them.
class SplitError : public sheetcut::Error {
 public:
  SplitError(long number, std::string description, SplitFault fault, std::string source = {})
      : sheetcut::Error(number, std::move(description), std::move(source)),
        fault_(std::move(fault)) {}
  const SplitFault& fault() const { return fault_; }

 private:
  SplitFault fault_;
};

}  // namespace tarvik
