// The format vectors made by an independent implementation: every input
// encodes to its stream exactly, and every stream, made by a compressor or
// not, decodes to exactly what that implementation read from it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Ties the library to stored files that share a stem: an .in file must compress to the bytes of
// its .vk, and a .vk must decompress to the bytes of its .back. Both tests take their stems from
// the directory listing, so a new vector joins in by its file name alone.
class SharedVectors : public ::testing::Test {
protected:
    fs::path dir_ = fs::path(VOREK_SHARED_DIR) / "vectors";

    // A skip here keeps the test body from running, so names() does not iterate over a missing
    // directory, which would throw.
    void SetUp() override {
        if (!fs::is_directory(dir_)) GTEST_SKIP() << "no format vectors at " << dir_;
    }

    std::vector<std::string> names(const std::string& prefix) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir_)) {
            std::string name = e.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && e.path().extension() == ".vk") found.push_back(e.path().stem().string());
        }
        // Directory order is unspecified; sorting keeps runs and their failure output comparable.
        std::sort(found.begin(), found.end());
        return found;
    }

    vt::Bytes file(const std::string& name, const char* ext) { return vt::read_file((dir_ / (name + ext)).string()); }
};

TEST_F(SharedVectors, CasesEncodeExactly) {
    // manifest.tsv: name, kind, length, stream length, 1 when in the gap.
    std::map<std::string, std::string> in_gap;
    std::ifstream manifest(dir_ / "manifest.tsv");
    for (std::string line; std::getline(manifest, line);) {
        std::istringstream fields(line);
        std::string name, kind, length, stream_length, gap;
        // A line with fewer than five fields is dropped, and its case then fails the count check
        // below.
        if (std::getline(fields, name, '\t') && std::getline(fields, kind, '\t') &&
            std::getline(fields, length, '\t') && std::getline(fields, stream_length, '\t') &&
            std::getline(fields, gap, '\t'))
            in_gap[name] = gap;
    }
    std::vector<std::string> cases = names("case_");
    ASSERT_FALSE(cases.empty());
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(dir_ / (name + ".in")));
        vt::Compressed c = vt::compress_bytes(file(name, ".in"));
        EXPECT_TRUE(c.stream == file(name, ".vk"));
        // Must precede the lookup: operator[] would insert an empty string for an unlisted name,
        // which would read as "in the gap".
        ASSERT_TRUE(in_gap.count(name));
        EXPECT_EQ(c.ok, in_gap[name] == "0");
    }
}

TEST_F(SharedVectors, StreamsDecodeExactly) {
    int cases = 0, garbage = 0;
    for (const char* prefix : {"case_", "garbage_"}) {
        for (const std::string& name : names(prefix)) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(fs::exists(dir_ / (name + ".back")));
            // Compared with .back, not .in, because a stream in the gap does not decode to its
            // input.
            EXPECT_TRUE(vt::decompress_bytes(file(name, ".vk")) == file(name, ".back"));
            ++(prefix[0] == 'c' ? cases : garbage);
        }
    }
    // Without these counts, a prefix that matches no files would pass unchecked.
    EXPECT_GT(cases, 0);
    EXPECT_GT(garbage, 0);
}

}  // namespace
