// A double of the file server's rename (the step below every replacement):
// it refuses the next `count` renames with `error`, then renames.
#pragma once

#include <cerrno>
#include <stdio.h>

#include "platform/dos/replace.h"

class refused_renames {
  public:
    refused_renames() { host_rename_call = refusing_rename; }
    ~refused_renames() { host_rename_call = ::renameat; }
    refused_renames(const refused_renames&) = delete;
    refused_renames& operator=(const refused_renames&) = delete;

    void refuse(int count, int error) {
        left() = count;
        refusal() = error;
    }

  private:
    static int& left() {
        static int n = 0;
        return n;
    }
    static int& refusal() {
        static int e = 0;
        return e;
    }
    static int refusing_rename(int from_dir, const char* from, int to_dir, const char* to) {
        if (left() > 0) {
            --left();
            errno = refusal();
            return -1;
        }
        return ::renameat(from_dir, from, to_dir, to);
    }
};
