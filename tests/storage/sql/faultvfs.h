#pragma once
// A test-only VFS that injects one fault on the n-th I/O call. It is
// registered as the default VFS before the cipher VFS is first used, so it
// sits beneath the cipher VFS: page reads and writes, journals and the
// re-key copy all pass through it. Disarmed, it passes everything through.
namespace faultvfs {

enum class Fault {
    ShortRead,  // n-th read returns half the bytes, the rest zeroed, SQLITE_IOERR_SHORT_READ
    ShortWrite, // n-th write stores half the bytes and fails with SQLITE_FULL
    ReadError,  // n-th read fails with SQLITE_IOERR_READ
    WriteError, // n-th write fails with SQLITE_IOERR_WRITE
    SyncError,  // n-th sync fails with SQLITE_IOERR_FSYNC
    DiskFull,   // from the n-th write on, every write that grows a file fails with SQLITE_FULL
    Crash,      // the process exits with status 42 at the n-th write
};

enum class Target { AnyFile, MainDatabase };

// Registers the layer; true when it lies beneath the cipher VFS. Runs once at
// start-up of the test program.
bool installed();

// Calls of the fault's kind are counted from here on; the n-th (1-based) fails.
void arm(Fault fault, int n, Target target = Target::AnyFile);
void disarm();

// Whether the n-th call was reached since arm().
bool fired();

const char* name(Fault fault);

} // namespace faultvfs
