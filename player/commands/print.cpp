// The print file: PRINTBEGIN, PRINTPAGEADV and PRINTEND.

#include <stdlib.h>

#include <string>

#include "platform/file_copy.h"
#include "platform/files.h"
#include "platform/process.h"
#include "player/commands/commands.h"
#include "player/file_layer.h"
#include "player/file_paths.h"
#include "player/interpreter.h"
#include "player/params.h"
#include "player/print_file.h"
#include "player/text.h"
#include "player/title_view.h"

namespace zanth {
namespace {

struct PrintJob {
  BufferedFile* file = nullptr;  // the open print file, in its slot
  int slot = -1;
  // A job for the spooler is written to a spool file first and handed over
  // when the print file closes; `deviceFile` is where the text goes instead
  // when the spooler cannot be started.
  std::string spoolFile;
  std::string spooler;
  std::string deviceFile;
};

PrintJob& Job() {
  static PrintJob job;
  return job;
}

BufferedFile* OpenPrintFile() {
  PrintJob& job = Job();
  if (!job.file || FileInSlot(job.slot) != job.file) return nullptr;
  return job.file;
}

std::string FindSpooler() {
  for (const char* name : {"lp", "lpr"}) {
    std::string path = platform::FindProgramOnPath(name);
    if (!path.empty()) return path;
  }
  return {};
}

// A temporary file for the spool text; "" when none can be made.
std::string MakeSpoolFile() {
  const char* folder = getenv("TMPDIR");
  std::string name = std::string(folder && *folder ? folder : "/tmp") + "/zanthprint-XXXXXX";
  if (!platform::CreateUniqueFile(name)) return {};
  return name;
}

// Gives the spool file to the spooler on its standard input; when the
// spooler does not start, the text goes to the device file instead.
void HandOverSpoolFile(const PrintJob& job) {
  bool started = false;
  if (const platform::FileDescriptor fd = platform::OpenFile(job.spoolFile, O_RDONLY))
    started = platform::StartProgram({job.spooler}, fd.get()) == 0;
  if (!started) platform::CopyFileContents(job.spoolFile, job.deviceFile);
  platform::RemoveFile(job.spoolFile);
}

void BeginPrint(const std::string& device) {
  PrintJob job;
  if (IsPrinterDeviceName(device)) {
    std::string base = device;
    if (base.back() == ':') base.pop_back();
    job.deviceFile = FullPath(base);
    // A confined title never reaches the spooler: its printing stays a file
    // of the device's name, in its overlay.
    if (!Interp().view.Confined()) job.spooler = FindSpooler();
    if (!job.spooler.empty()) job.spoolFile = MakeSpoolFile();
    if (job.spoolFile.empty()) job.spooler.clear();
  }
  const std::string target = !job.spoolFile.empty() ? job.spoolFile
                             : !job.deviceFile.empty() ? job.deviceFile
                                                       : device;
  job.file = FileCreate(kFileBufferBytes, target);
  if (!job.file) {
    if (!job.spoolFile.empty()) platform::RemoveFile(job.spoolFile);
    return;
  }
  job.slot = FileSlotOf(job.file);
  Job() = std::move(job);
}

}  // namespace

bool IsPrinterDeviceName(std::string_view name) {
  std::string upper(name);
  UpperCase(upper);
  if (!upper.empty() && upper.back() == ':') upper.pop_back();
  if (upper == "PRN") return true;
  return upper.size() == 4 && upper.compare(0, 3, "LPT") == 0 && upper[3] >= '1' && upper[3] <= '9';
}

bool PrintFileIsOpen() { return OpenPrintFile() != nullptr; }

void PrintWrite(std::string_view text) {
  if (BufferedFile* file = OpenPrintFile()) FileWriteBytes(file, text.data(), text.size());
}

void ClosePrintFile() {
  BufferedFile* file = OpenPrintFile();
  if (!file) return;
  FileClose(file);
  const PrintJob job = std::move(Job());
  Job() = PrintJob{};
  if (!job.spoolFile.empty()) HandOverSpoolFile(job);
}

void ForgetPrintFile() {
  PrintJob& job = Job();
  if (!job.spoolFile.empty()) platform::RemoveFile(job.spoolFile);
  job = PrintJob{};
}

void Cmd_PRINTBEGIN() {
  if (!PrintFileIsOpen()) {
    std::string device;
    NextParam(device, 0);
    if (device.empty()) device = "lpt1";
    BeginPrint(device);
  }
  TrimLeft(Interp().ParamText);
}

void Cmd_PRINTPAGEADV() { PrintWrite("\f"); }

void Cmd_PRINTEND() {
  ClosePrintFile();
  TrimLeft(Interp().ParamText);
}

}  // namespace zanth
