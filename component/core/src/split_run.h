#pragma once

// One call of CAD::SplitDwg: the drawing it works on, the frames it finds strip by strip, the
// children it writes, and the restoring of the drawing on every way out.

#include <cadhost/document.h>

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "tarvik/cad.h"
#include "tarvik/child_naming.h"
#include "tarvik/records.h"
#include "tarvik/split_error.h"

namespace tarvik {

class SplitRun {
 public:
  // `inBatch`: one drawing of a folder batch, which writes the report's waiting keys itself at
  // the end of each folder (see CAD::folderBatch).
  SplitRun(CAD& cad, const QString& dwgPath, bool onlySplit, bool inBatch = false);
  ~SplitRun();
  SplitRun(const SplitRun&) = delete;
  SplitRun& operator=(const SplitRun&) = delete;

  // The whole split; see CAD::SplitDwg. Frames that could not be written do not raise here:
  // see failureText and raiseFailures.
  void run();
  // The frames that could not be written, as one description naming the drawing and each
  // frame; "" when every frame was written.
  QString failureText() const;
  // Raises failureText as a SplitError, with every frame's fault, when it is not "".
  void raiseFailures() const;

 private:
  struct Failure {
    FrameFault fault;  // its running number, and why as values
    QString name;      // the child's name, "" when none was chosen yet
    QString cause;     // why in words, for the description
  };
  enum class Outcome { Finished, Stopped };

  void checkOutputFolder() const;
  void open();
  // Whether frames are analysed: always but for a plain split, which analyses them while the
  // plot scale is "auto".
  bool analyses() const;
  // The drawing's section of the analysis report: its working path in lower case, without the
  // marker of the active document.
  QString reportSection() const;
  // Refuses a drawing whose report section the report cannot hold.
  void checkReportSection() const;
  // Undo mark, usable layers, world coordinates and extents; false for a drawing without
  // extents (nothing to split).
  bool prepare();
  Outcome splitStrips();
  // Clusters the strip's entities into CAD.Frames; false when a stop was confirmed.
  bool clusterStrip();
  void writeFrame(const RectType& frame);
  // Writes the selected frame under `name` (a free name a moment ago) or, when another writer
  // takes it first, under the next free name of `names`; a failure is recorded.
  void writeChild(ChildNames& names, QString name);
  // The analysis branch: the frame is written under a GUID when its title block is read.
  // `folderError`: why the output folder could not be created, when it could not.
  void analyseFrame(const Point3d& minPoint, const Point3d& maxPoint, bool folderReady,
                    int folderError);
  // Plots the frame's window under `name` by the plot settings; a frame not plotted as set is
  // recorded.
  void plotFrame(const QString& name, const Point3d& minPoint, const Point3d& maxPoint);
  // Selects the frame's entities, window or crossing.
  void selectFrame(const cadhost::Point3& p1, const cadhost::Point3& p2, bool crossing);
  void renewSelectionSet();
  // Records that frame n_ was not written (or, with `plot`, not plotted).
  void recordFailure(const QString& name, const QString& cause, FrameFault::Cause why,
                     cadhost::FileFault file = {}, bool plot = false);
  // Records that frame n_ was not written because the host refused the write.
  void recordWriteFailure(const QString& name, const cadhost::HostError& e);
  // Records that frame n_ was not written because its folder could not be created.
  void recordFolderFailure(const QString& name, int folderError);
  // The frames that failed: a frame that failed twice, its plot and its write, counts once.
  int failedFrames() const;
  // Ends and takes back the undo group; closes the drawing when this call opened it and
  // `close` is true. Runs once; never raises.
  void restore(bool close) noexcept;

  CAD& cad_;
  QString dwgPath_;
  bool onlySplit_;
  bool inBatch_;
  cadhost::Document doc_;
  bool opened_ = false;        // the call opened doc_ and closes it
  bool haveDocument_ = false;  // doc_ is set
  bool undoOpen_ = false;      // the undo group was started and not yet taken back
  bool restored_ = false;
  QString workPath_;
  QString sourceName_;  // the last part of the working path
  QString outputFolder_;
  cadhost::SelectionSet set_;  // the document's set "SSSS"
  cadhost::Point3 extMin_, extMax_;
  int n_ = 0;  // frames handled so far
  std::vector<Failure> failures_;
  int unrecognised_ = 0;     // frames whose title block no template recognised
  QString unwrittenReport_;  // why the report's last keys were not written, "" when they were
};

}  // namespace tarvik
