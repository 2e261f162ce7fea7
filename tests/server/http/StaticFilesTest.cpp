/*
 * Builds a small site folder on disk and checks how request paths resolve to files, content types
 * and precompressed variants. The fixture puts one file beside the site folder and links to it
 * from inside, so a path can try to leave both by its text and through the file system. Each test
 * makes its own StaticFiles over that folder and asks Resolve, which returns an empty optional
 * when there is nothing to serve.
 */
#include "server/http/StaticFiles.h"

#include <gtest/gtest.h>

#include <fstream>

#include "server/support/TempDir.h"

namespace server::testing {
namespace {

// Makes the parent folders first, since an ofstream doesn't create them. The stream is a
// temporary, so the file is flushed and closed by the end of the statement and complete when a
// test reads it.
void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class Site : public ::testing::Test {
protected:
    // The first Write also creates the site folder itself. The mix of variants matters to the
    // tests: match3.js has both .br and .gz beside it, match3.wasm only .gz, and index.html
    // neither.
    Site() {
        Write(root() / "index.html", "<html>");
        Write(root() / "match3.js", "js");
        Write(root() / "match3.js.br", "br");
        Write(root() / "match3.js.gz", "gz");
        Write(root() / "match3.wasm", "wasm");
        Write(root() / "match3.wasm.gz", "gz");
        Write(root() / "assets" / "tiles.png", "png");
        Write(root() / "match3.data", "data");
        Write(root() / "manifest.webmanifest", "{}");
        Write(dir_.path() / "secret.txt", "secret");
        // Three kinds of link: a file link that leads out, a folder link that leads out, and one
        // whose target stays inside the site. Only the last may resolve, so links can't simply be
        // refused or followed as a whole.
        std::filesystem::create_symlink(dir_.path() / "secret.txt", root() / "leak.txt");
        std::filesystem::create_symlink(dir_.path(), root() / "up");
        std::filesystem::create_symlink(root() / "match3.js", root() / "alias.js");
    }
    std::filesystem::path root() const { return dir_.path() / "site"; }
    TempDir dir_;
};

TEST_F(Site, FilesComeWithTheirTypes) {
    const StaticFiles files(root());
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/", "text/html; charset=utf-8"},
        {"/index.html", "text/html; charset=utf-8"},
        {"/match3.js", "text/javascript; charset=utf-8"},
        {"/match3.wasm", "application/wasm"},
        {"/match3.data", "application/octet-stream"},
        {"/manifest.webmanifest", "application/manifest+json"},
        {"/assets/tiles.png", "image/png"},
        {"/alias.js", "text/javascript; charset=utf-8"},  // a link that stays inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // An empty accept value must select the plain file, even for match3.js, which has
        // compressed variants beside it.
        const std::optional<StaticFile> file = files.Resolve(c.path, "");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->contentType, c.type);
        EXPECT_EQ(file->contentEncoding, "");
    }
}

TEST_F(Site, NothingOutsideTheFolderIsReachable) {
    const StaticFiles files(root());
    // Besides the ways out, plain or percent-encoded, the list holds paths that name no servable
    // file: a folder, a missing file, one without a leading slash and an empty one.
    // "/./index.html" is refused too, though it would stay inside the site.
    for (const char* path : {"/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt", "/%2E%2E%2Fsecret.txt",
                             "/..%5csecret.txt", "/leak.txt", "/up/secret.txt", "/assets", "/missing.js", "/./index.html",
                             "//etc/passwd", "relative", "", "/%00", "/index.html%00.png"}) {
        EXPECT_FALSE(files.Resolve(path, "")) << path;
    }
    // A missing root is reported when the object is made, not at the first request.
    EXPECT_THROW(StaticFiles(dir_.path() / "nothing-here"), std::invalid_argument);
}

TEST_F(Site, APrecompressedFileIsSentWhenTheClientTakesIt) {
    const StaticFiles files(root());
    struct Case {
        const char* path;
        const char* accept;
        const char* encoding;
        const char* type;
    };
    // When both encodings are acceptable br wins over gzip, also for "*". A q of 0, written 0 or
    // 0.0, rules an encoding out, so "br;q=0, gzip;q=0.8" falls to gzip.
    const Case cases[] = {
        {"/match3.js", "gzip, deflate, br", "br", "text/javascript; charset=utf-8"},
        {"/match3.js", "gzip", "gzip", "text/javascript; charset=utf-8"},
        {"/match3.js", "br;q=0, gzip;q=0.8", "gzip", "text/javascript; charset=utf-8"},
        {"/match3.js", "br;q=0.0, gzip;q=0", "", "text/javascript; charset=utf-8"},
        {"/match3.js", "identity", "", "text/javascript; charset=utf-8"},
        {"/match3.js", "*", "br", "text/javascript; charset=utf-8"},
        {"/match3.wasm", "br, gzip", "gzip", "application/wasm"},  // no .br beside it
        {"/index.html", "br, gzip", "", "text/html; charset=utf-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.accept);
        const std::optional<StaticFile> file = files.Resolve(c.path, c.accept);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->contentEncoding, c.encoding);
        // The type stays that of the file asked for: match3.js.br is still sent as JavaScript,
        // with only the encoding telling that it is compressed.
        EXPECT_EQ(file->contentType, c.type);
        // Maps the encoding to the file ending, so the next check proves that the variant on disk
        // was chosen: /match3.js with gzip must give match3.js.gz.
        const std::string suffix = std::string(c.encoding) == "br" ? ".br" : std::string(c.encoding) == "gzip" ? ".gz" : "";
        EXPECT_EQ(file->file.filename().string(), std::filesystem::path(c.path).filename().string() + suffix);
    }
}

}  // namespace
}  // namespace server::testing
