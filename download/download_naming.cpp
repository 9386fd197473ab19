#include "download/download_naming.h"

#include "decoding/csv_line.h"
#include "decoding/name_suffix.h"
#include "download/download.h"
#include "platform/failure_codes.h"

namespace tarvex {

namespace {

constexpr Location kNamingProbe{2501};
constexpr Location kNamingCreate{2503};

// Every suffix of up to three letters; more would mean a directory no one could use anyway.
constexpr int kLastSuffixIndex = 26 + 26 * 26 + 26 * 26 * 26;

// "031231": the day's two digits each, year first, as the data file's name holds them.
std::string DateStamp(const CalendarDate& date) {
    std::string stamp = DateText(date.year % 100, date.month, date.day);
    std::erase(stamp, '/');
    return stamp;
}

std::string CandidateName(const std::string& dateStamp, const std::string& suffix) {
    return "R" + dateStamp + suffix + ".DAT";
}

// A name that exists in any form (a folder, a FIFO, a file no one may read) is taken: nothing
// is opened, so nothing can block.
bool CandidateExists(DownloadRecord& dl, const std::string& name) {
    return FileExists(dl.session, dl.files().ProbeName(name), kNamingProbe);
}

}  // namespace

void CreateDownloadFile(DownloadRecord& dl) {
    // Taken once: a download that runs past midnight keeps the day on which it started.
    dl.run.dateStamp = DateStamp(dl.clock().Today());
    dl.run.downloadFileOpen = false;
    // Past the day's 53 names the status screen asks, at every tick, for the day's files to be
    // removed (suffixIndex tells it); written here, the request would be overwritten at once.
    for (int index = 0; index <= kLastSuffixIndex; ++index) {
        dl.run.suffixIndex = index;
        std::string candidate = CandidateName(dl.run.dateStamp, NameSuffix(index));
        if (CandidateExists(dl, candidate)) continue;
        // Created exclusively: a name that appeared since its probe is passed over.
        Failure code = dl.files().CreateNew(Channel::Download, candidate);
        if (code == failure::kFileExists) continue;
        dl.run.newDataFileName = candidate;
        dl.run.downloadFileOpen = Succeeded(dl.session, code, kNamingCreate);
        return;
    }
    dl.run.newDataFileName.clear();
    HandleError(dl.session, failure::kFileExists, kNamingCreate);
}

void CreateDownloadFile(Download& dl) {
    CreateDownloadFile(dl.record_);
}

}  // namespace tarvex
