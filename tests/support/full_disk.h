// A disk that fills up while the program runs, for the embedded database.
// SQLite's files go through a thin layer over the system's own which, while
// a FullDisk lives, refuses every write as a disk without room does (the
// database's "database or disk is full"); reads go on. The layer is
// SQLite's default from the first FullDisk on, so it covers the databases
// opened after that: make one (and let it go) before opening the store.
#pragma once

class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // Installs the layer without filling the disk, for a store opened with
    // room that fills up later.
    static void install();
};
