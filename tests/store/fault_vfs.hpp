/*
 * Puts counting wrappers in front of SQLite's file opens, writes and syncs, and hands the other
 * calls on to the VFS that was the default before. An open lays a small header in front of the
 * real file's storage and installs method tables that find the real file and the owning object
 * through that header. Each counted operation first asks strikes(), which compares a running count
 * with what arm() set and decides whether an SQLite error is returned in place of the call. The
 * counts belong to the VFS, so all files opened through it, the database and its logs alike, share
 * one countdown.
 */
#pragma once
// A SQLite VFS that wraps the default one and fails the Nth open, write or sync it is asked for
// (once, or that one and every later one), as SQLite's own I/O-error tests do. While it lives it
// is the default VFS, so the store under test uses it without knowing. Close every connection
// opened through it before it goes.
#include <sqlite3.h>

#include <cstddef>
#include <new>

namespace store_test {

class FaultVfs {
public:
    // The values are separate bits, so kinds can be combined. Inside the class the names open,
    // write and sync mean these enumerators, not the system calls.
    enum Kind : unsigned { open = 1, write = 2, sync = 4, any = open | write | sync };

    // The lookup has to come before the registration below, after which the default would be this
    // object and each call would forward to itself.
    FaultVfs() : real_(sqlite3_vfs_find(nullptr)) {
        // Copying the whole table first keeps the real VFS's limits, such as its longest path
        // name. The lines below then replace what must differ.
        vfs_ = *real_;
        vfs_.zName = "store-test-faults";
        // The callbacks are plain C function pointers and cannot capture anything, so this pointer
        // is how self() gets back to the object.
        vfs_.pAppData = this;
        vfs_.pNext = nullptr;
        // SQLite allocates this many bytes per open file, and they must hold the header and the
        // real file behind it. With 8-byte pointers the header takes 24 bytes, so a real file of
        // 120 would make 144.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &FaultVfs::x_open;
        // The real VFS is passed as the first argument, here and in the calls below, because its
        // functions expect their own table and not this one.
        vfs_.xDelete = [](sqlite3_vfs* v, const char* name, int sync_dir) {
            return self(v).real_->xDelete(self(v).real_, name, sync_dir);
        };
        vfs_.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
            return self(v).real_->xAccess(self(v).real_, name, flags, out);
        };
        vfs_.xFullPathname = [](sqlite3_vfs* v, const char* name, int n, char* out) {
            return self(v).real_->xFullPathname(self(v).real_, name, n, out);
        };
        vfs_.xDlOpen = [](sqlite3_vfs* v, const char* name) { return self(v).real_->xDlOpen(self(v).real_, name); };
        vfs_.xDlError = [](sqlite3_vfs* v, int n, char* out) { self(v).real_->xDlError(self(v).real_, n, out); };
        vfs_.xDlSym = [](sqlite3_vfs* v, void* handle, const char* symbol) {
            return self(v).real_->xDlSym(self(v).real_, handle, symbol);
        };
        vfs_.xDlClose = [](sqlite3_vfs* v, void* handle) { self(v).real_->xDlClose(self(v).real_, handle); };
        vfs_.xRandomness = [](sqlite3_vfs* v, int n, char* out) {
            return self(v).real_->xRandomness(self(v).real_, n, out);
        };
        vfs_.xSleep = [](sqlite3_vfs* v, int us) { return self(v).real_->xSleep(self(v).real_, us); };
        vfs_.xCurrentTime = [](sqlite3_vfs* v, double* out) { return self(v).real_->xCurrentTime(self(v).real_, out); };
        vfs_.xGetLastError = [](sqlite3_vfs* v, int n, char* out) {
            return self(v).real_->xGetLastError(self(v).real_, n, out);
        };
        // SQLite looks at this member from version 2 on. The version is copied from the real VFS,
        // so a version 1 default is not asked for a function it lacks.
        vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* out) {
            return self(v).real_->xCurrentTimeInt64(self(v).real_, out);
        };
        // The system-call hooks are for SQLite's own test harness; the store needs none.
        vfs_.xSetSystemCall = nullptr;
        vfs_.xGetSystemCall = nullptr;
        vfs_.xNextSystemCall = nullptr;
        // Version 3 would promise the three hooks just set to null, so the version is capped at 2.
        if (vfs_.iVersion > 2) vfs_.iVersion = 2;
        // Registration comes last, when the table is complete, and the 1 makes it the default.
        sqlite3_vfs_register(&vfs_, 1);
    }
    // SQLite keeps its VFSes in a list with the default in front, so removing this one puts the
    // former default back.
    ~FaultVfs() { sqlite3_vfs_unregister(&vfs_); }
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    // From now on, the `nth` operation of `kinds` (counting from 1) fails; with `persist`, every
    // later one of those kinds fails too. Counts start again.
    void arm(unsigned kinds, int nth, bool persist) {
        kinds_ = kinds;
        fail_at_ = nth;
        persist_ = persist;
        reset_counts();
    }
    // Total counts go on after this, since strikes() adds to them before it looks at fail_at_.
    void disarm() { fail_at_ = 0; }
    // This clears seen_ too, so calling it while armed makes the countdown to the failure start
    // again from the first operation.
    void reset_counts() {
        seen_ = 0;
        opens_ = writes_ = syncs_ = failed_ = 0;
    }
    int opens() const { return opens_; }
    int writes() const { return writes_; }
    int syncs() const { return syncs_; }
    int failed() const { return failed_; }

private:
    // The base must stay first, because SQLite passes a pointer to it that file() casts to the
    // whole header. The real file lies right behind in the same allocation, so there is nothing
    // extra to free.
    struct File {
        sqlite3_file base;
        FaultVfs* owner;
        sqlite3_file* real;
    };

    static FaultVfs& self(sqlite3_vfs* v) { return *static_cast<FaultVfs*>(v->pAppData); }
    static File& file(sqlite3_file* f) { return *reinterpret_cast<File*>(f); }
    static sqlite3_file* real(sqlite3_file* f) { return file(f).real; }

    // True when this operation is the one to fail.
    bool strikes(Kind kind) {
        // Failed operations are counted here as well, and so are those of kinds that are not
        // armed.
        int& counter = kind == open ? opens_ : kind == write ? writes_ : syncs_;
        ++counter;
        if (fail_at_ == 0 || (kinds_ & kind) == 0) return false;
        ++seen_;
        // Only armed kinds advance seen_. After arm(write | sync, 3, false), the sequence write,
        // open, sync, write fails at the last write, and the next one works again. With persist it
        // would fail too.
        if (seen_ == fail_at_ || (persist_ && seen_ > fail_at_)) {
            ++failed_;
            return true;
        }
        return false;
    }

    static int x_open(sqlite3_vfs* v, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
        FaultVfs& vfs = self(v);
        File& wrapped = file(f);
        // SQLite closes a file after a failed open if its methods are set. Null tells it that a
        // struck open left nothing to close.
        wrapped.base.pMethods = nullptr;
        if (vfs.strikes(open)) return SQLITE_CANTOPEN;
        wrapped.owner = &vfs;
        wrapped.real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(File));
        const int code = vfs.real_->xOpen(vfs.real_, name, wrapped.real, flags, out_flags);
        // The methods follow the real file's even when its open failed, so SQLite closes it in
        // just the cases where the real file needs it.
        if (wrapped.real->pMethods) wrapped.base.pMethods = methods_for(wrapped.real->pMethods->iVersion);
        return code;
    }

    // Open files keep pointing at these tables, so they are static, and one per version is enough
    // because everything specific to a file is in its header.
    static const sqlite3_io_methods* methods_for(int version) {
        static const sqlite3_io_methods v1 = build(1), v2 = build(2), v3 = build(3);
        return version >= 3 ? &v3 : version == 2 ? &v2 : &v1;
    }

    // Methods above the given version stay null, and the version number tells SQLite not to call
    // them.
    static sqlite3_io_methods build(int version) {
        sqlite3_io_methods m{};
        m.iVersion = version;
        m.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
        m.xRead = [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
            return real(f)->pMethods->xRead(real(f), out, n, at);
        };
        m.xWrite = [](sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
            // A struck write returns before the real file is touched, so none of its bytes arrive.
            if (file(f).owner->strikes(write)) return SQLITE_IOERR_WRITE;
            return real(f)->pMethods->xWrite(real(f), in, n, at);
        };
        m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); };
        // A sync is answered without flushing the disk: the tests look at what SQLite does with
        // the answer, no process dies under them, and a real flush only costs time.
        m.xSync = [](sqlite3_file* f, int) { return file(f).owner->strikes(sync) ? SQLITE_IOERR_FSYNC : SQLITE_OK; };
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* out) { return real(f)->pMethods->xFileSize(real(f), out); };
        m.xLock = [](sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); };
        m.xUnlock = [](sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); };
        m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return real(f)->pMethods->xCheckReservedLock(real(f), out);
        };
        m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return real(f)->pMethods->xFileControl(real(f), op, arg);
        };
        m.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
        m.xDeviceCharacteristics = [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
        // These are the shared-memory calls of WAL mode. They pass through uncounted, so a write
        // to the WAL index is not a write for arm().
        if (version >= 2) {
            m.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
                return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
            };
            m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
                return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
            };
            m.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
            m.xShmUnmap = [](sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); };
        }
        if (version >= 3) {
            m.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
                return real(f)->pMethods->xFetch(real(f), at, n, out);
            };
            m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
                return real(f)->pMethods->xUnfetch(real(f), at, p);
            };
        }
        return m;
    }

    sqlite3_vfs* real_;
    // SQLite holds the address of this table from registration on, so the object must stay where
    // it is.
    sqlite3_vfs vfs_{};
    unsigned kinds_ = 0;
    int fail_at_ = 0;
    bool persist_ = false;
    int seen_ = 0;
    int opens_ = 0, writes_ = 0, syncs_ = 0, failed_ = 0;
};

}  // namespace store_test
