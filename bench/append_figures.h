// Teach's append as the program makes it (under the lock, the room reserved,
// synced to the disk before its notice), beside the same append without the
// lock and the sync: on the disk and on a tmpfs.
#pragma once

#include <filesystem>
#include <vector>

#include "bench/headless_figures.h"
#include "bench/table.h"

namespace glyvanta::bench {

// The folders the appends go to, each with a DataBase.dat of 1,000 records;
// `tmpfs` is empty when no tmpfs could be mounted (that needs root).
struct AppendFolders {
    std::filesystem::path disk;
    std::filesystem::path tmpfs;
};

// Makes the folders below `work` and mounts the tmpfs; unmounts it when it goes.
class AppendPlaces {
public:
    explicit AppendPlaces(const std::filesystem::path& work);
    ~AppendPlaces();
    AppendPlaces(const AppendPlaces&) = delete;
    AppendPlaces& operator=(const AppendPlaces&) = delete;
    const AppendFolders& folders() const { return folders_; }

private:
    AppendFolders folders_;
};

void register_append_benchmarks(const AppendFolders& folders);

std::vector<Row> append_rows(const Results& results, const AppendFolders& folders);

}  // namespace glyvanta::bench
