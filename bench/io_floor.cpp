// The file system's floor under a conversion, measured in one process so that no process start
// is counted per thread: what copying the CSV files takes, and what reading the data files and
// writing the CSV files' bytes (held in memory beforehand) takes, on a given number of threads.
//
//   io_floor copy THREADS OUT SOURCE...
//       copies each SOURCE into folder OUT (copy_file_range), the files shared out over the
//       threads; prints the nanoseconds from the first thread's start to the last one's end.
//   io_floor readwrite THREADS OUT DATA_LIST CSV...
//       reads every data file named in DATA_LIST (a file, one name a line) and creates each CSV
//       in OUT with the bytes it has now, read before the clock starts; the threads take data
//       files and CSV files in turn. Prints the nanoseconds as above.
//   io_floor none
//       does nothing: the start and exit of a process, for the figures beside it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::perror(what.c_str());
    std::exit(2);
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int CreateIn(const std::string& folder, const std::string& path) {
    const std::string name = folder + "/" + BaseName(path);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) Fail(name);
    return fd;
}

void WriteAll(int fd, const char* bytes, std::size_t count, const std::string& what) {
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n <= 0) Fail(what);
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

void CopyInto(const std::string& folder, const std::string& source) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) Fail(source);
    struct stat st {};
    if (::fstat(in, &st) != 0) Fail(source);
    const int out = CreateIn(folder, source);
    for (off_t left = st.st_size; left > 0;) {
        const ssize_t n =
            ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(left), 0);
        if (n <= 0) Fail(source);
        left -= n;
    }
    ::close(out);
    ::close(in);
}

void ReadWhole(const std::string& path, std::vector<char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(path);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) Fail(path);
        if (n == 0) break;
    }
    ::close(fd);
}

struct Output {
    std::string name;
    std::string bytes;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs job(i) for every i below count on threads threads, each taking the next i; returns the
// nanoseconds it took.
template <typename Job>
long long OnThreads(int threads, std::size_t count, Job job) {
    std::atomic<std::size_t> next{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++) job(i);
        });
    }
    for (std::thread& thread : running) thread.join();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "none") return 0;
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: io_floor copy|readwrite THREADS OUT FILE...\n");
        return 2;
    }
    const int threads = std::atoi(args[1].c_str());
    const std::string& folder = args[2];
    long long ns = 0;
    if (args[0] == "copy") {
        const std::vector<std::string> sources(args.begin() + 3, args.end());
        ns = OnThreads(threads, sources.size(),
                       [&](std::size_t i) { CopyInto(folder, sources[i]); });
    } else if (args[0] == "readwrite") {
        std::vector<std::string> data;
        std::ifstream list(args[3]);
        for (std::string line; std::getline(list, line);) data.push_back(line);
        std::vector<Output> outputs;
        for (std::size_t i = 4; i < args.size(); ++i) {
            outputs.push_back({BaseName(args[i]), Slurp(args[i])});
        }
        const std::size_t count = data.size() + outputs.size();
        ns = OnThreads(threads, count, [&](std::size_t i) {
            thread_local std::vector<char> buffer(std::size_t{1} << 20);
            if (i < data.size()) return ReadWhole(data[i], buffer);
            const Output& out = outputs[i - data.size()];
            const int fd = CreateIn(folder, out.name);
            WriteAll(fd, out.bytes.data(), out.bytes.size(), out.name);
            ::close(fd);
        });
    } else {
        std::fprintf(stderr, "io_floor: unknown mode %s\n", args[0].c_str());
        return 2;
    }
    std::printf("%lld\n", ns);
    return 0;
}
