// reelhound-cli pss-audio on a movie made by ffmpeg with our Sony audio woven in, alone and on an
// xorriso disc: what it prints, the movie it writes (on the disc in the movie's own sectors, every
// file where it was) and the refusals, each leaving no output.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "reelhound/cli/test/cli_test_support.h"
#include "reelhound/pss_edit/test/pss_movie_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;

using clitest::Outcome;

// GoogleTest makes a new fixture object for each test, so every test gets its own folder and its
// own freshly built movie and may write there under any name.
class CliPssAudio : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = clitest::DiscToolsMissing();
        if (!missing.empty()) GTEST_SKIP() << missing;
        // The helpers return an empty string on success and the error text otherwise. Comparing
        // with "" therefore puts the reason into the failure message.
        ASSERT_EQ(psstest::MakeVideoStream(dir.File("video.mpg"), 2), "");
        // A stream's number is its place in this list. The two differ in frequency, channels and
        // interleave (24000 Hz stereo at 0x200, 22050 Hz mono at 0), which the tests use to tell
        // copying ADPCM blocks from encoding anew.
        const std::vector<psstest::SonyStream> streams = {{2, 24000, 0x200, 1.0, 200, 2000},
                                                          {1, 22050, 0, 0.8, 300, 900}};
        ASSERT_EQ(psstest::MakePss(dir.File("video.mpg"), streams, dir.File("movie.pss")), "");
        // One second of a 1 kHz tone at 44.1 kHz, mono: the stereo stream's 1.0 s and then some.
        ASSERT_EQ(clitest::Run("ffmpeg -v error -y -f lavfi -i sine=frequency=1000:sample_rate=44100:duration=1.25 " +
                               ShellQuote(dir.File("voice.wav"))),
                  "");
    }
    // Commands run inside the test's folder, so the arguments can be bare file names and the
    // expected messages can quote them without a path that changes from run to run.
    Outcome Cli(const std::string& args) { return clitest::RunIn(dir, args); }
    testsupport::TempDir dir;
};

// xorriso's addresses of every file of the disc.
std::map<std::string, unsigned> Addresses(const std::string& iso) {
    // Paths keep their leading slash here, as in "/MOVIE/OPENING.PSS". A failed xorriso run gives
    // an empty map rather than an error, so a caller has to check the size before relying on the
    // result.
    std::istringstream lines(
        RunCommand("xorriso -indev " + ShellQuote(iso) + " -find / -type f -exec report_lba -- 2>/dev/null").output);
    std::map<std::string, unsigned> files;
    std::string line;
    while (std::getline(lines, line)) {
        unsigned extent = 0, start = 0;
        char path[512] = {};
        // The starred fields are read but not stored and do not count, so a full match returns 3:
        // extent, start and path.
        if (std::sscanf(line.c_str(), "File data lba: %u , %u , %*u , %*u , '%511[^']'", &extent, &start, path) == 3) {
            files[path] = start;
        }
    }
    return files;
}

TEST_F(CliPssAudio, ReplacesTheStreamsSoundAndSaysHow) {
    Outcome o = Cli("pss-audio movie.pss --stream 0 --with voice.wav --out new.pss");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "");
    std::istringstream lines(o.out);
    std::string first, second, third, fourth;
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, third);
    std::getline(lines, fourth);
    // rfind with position 0 tests only whether the line starts with this text; what follows is
    // left open.
    EXPECT_EQ(first.rfind("stream 0: Sony ADPCM, 24000 Hz, 2 channel(s), interleave 0x200, ", 0), 0u) << first;
    EXPECT_EQ(second, "encoded voice.wav (high quality)");
    // The tone lasts 1.25 s and the stream about 1.0 s, so the excess is a fraction of a second
    // and starts with "0.". The exact digits are not pinned.
    EXPECT_EQ(third.rfind("the new audio is 0.", 0), 0u) << third;
    EXPECT_NE(third.find(" s longer than the stream: its end is cut"), std::string::npos) << third;
    EXPECT_EQ(fourth, "wrote new.pss (every byte but the stream's audio as in movie.pss)");
    // An equal size with different bytes shows that the sound was replaced in the room it already
    // had, with nothing moved or added.
    EXPECT_EQ(std::filesystem::file_size(dir.File("new.pss")), std::filesystem::file_size(dir.File("movie.pss")));
    EXPECT_FALSE(ReadWholeFile(dir.File("new.pss")) == ReadWholeFile(dir.File("movie.pss")));

    // A stream replaced by itself has matching frequency, channels and interleave, so its ADPCM
    // blocks are copied and never decoded. That is why the result can be required to equal the
    // movie byte for byte.
    Outcome same = Cli("pss-audio movie.pss --stream 0 --with movie.pss --from-stream 0 --out same.pss");
    ASSERT_EQ(same.exitCode, 0) << same.err;
    EXPECT_NE(same.out.find("\ncopied the ADPCM blocks of stream 0 of movie.pss\nwrote same.pss"), std::string::npos)
        << same.out;
    EXPECT_TRUE(ReadWholeFile(dir.File("same.pss")) == ReadWholeFile(dir.File("movie.pss")));

    // Stream 1 differs from stream 0 in all three properties, so its blocks cannot be used as they
    // are and the command has to say that it encoded them.
    Outcome other = Cli("pss-audio movie.pss --stream 0 --with movie.pss --from-stream 1 --out other.pss");
    ASSERT_EQ(other.exitCode, 0) << other.err;
    EXPECT_NE(other.out.find("\nencoded stream 1 of movie.pss (high quality): its frequency, channels or interleave "
                             "differ\n"),
              std::string::npos)
        << other.out;
}

// On the disc: the image as replace writes it with the movie pss-audio writes alone, every file
// at its address.
TEST_F(CliPssAudio, OnADiscTheMovieChangesInItsOwnSectors) {
    std::filesystem::create_directories(dir.path() / "root" / "MOVIE");
    std::filesystem::copy_file(dir.File("movie.pss"), dir.path() / "root" / "MOVIE" / "OPENING.PSS");
    testsupport::WriteWholeFile((dir.path() / "root" / "SYSTEM.CNF").string(), "BOOT2", 5);
    ASSERT_EQ(clitest::Run("xorriso -as mkisofs -quiet -J -o " + ShellQuote(dir.File("disc.iso")) + " " +
                           ShellQuote(dir.File("root"))),
              "");
    // The same replacement on the bare movie gives the reference. The movie taken back out of the
    // changed disc must equal it.
    ASSERT_EQ(Cli("pss-audio movie.pss --stream 0 --with voice.wav --out alone.pss").exitCode, 0);
    Outcome o = Cli("pss-audio disc.iso --file MOVIE/OPENING.PSS --stream 0 --with voice.wav --out undub.iso");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const auto before = Addresses(dir.File("disc.iso"));
    // Two files are on the disc. Checking this first means that the later comparison of addresses
    // cannot succeed on two empty maps, and that the at() below finds its key.
    ASSERT_EQ(before.size(), 2u);
    EXPECT_NE(o.out.find("replaced MOVIE/OPENING.PSS in its own sectors, from " +
                         std::to_string(before.at("/MOVIE/OPENING.PSS")) + "\nwrote ISO undub.iso\n"),
              std::string::npos)
        << o.out;
    EXPECT_EQ(Addresses(dir.File("undub.iso")), before);
    // xorriso does not write to the disk's file system unless -osirrox is turned on, so the
    // extraction needs it.
    ASSERT_EQ(clitest::Run("xorriso -osirrox on -indev " + ShellQuote(dir.File("undub.iso")) +
                           " -extract /MOVIE/OPENING.PSS " + ShellQuote(dir.File("back.pss"))),
              "");
    EXPECT_TRUE(ReadWholeFile(dir.File("back.pss")) == ReadWholeFile(dir.File("alone.pss")));
    // These two names are built from the output's name; neither may be left beside the finished
    // image.
    EXPECT_FALSE(std::filesystem::exists(dir.File("undub.iso.movie.pss")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("undub.iso.changed.pss")));
}

TEST_F(CliPssAudio, RefusalsLeaveNoOutput) {
    struct Refusal {
        const char* args;
        const char* message;  // after "reelhound-cli: "
        int exitCode;
    };
    // Exit code 2 goes with a command line that is incomplete or has a value out of range, 1 with
    // arguments that are well formed but name something missing or unusable. So "--stream 256"
    // gives 2, while "--stream 7" on a movie with streams 0 and 1 gives 1.
    const Refusal refusals[] = {
        {"pss-audio movie.pss --with voice.wav --out out.pss", "pss-audio needs --stream N, --with AUDIO and --out", 2},
        {"pss-audio movie.pss --stream 256 --with voice.wav --out out.pss",
         "--stream needs a stream number from 0 to 255: 256", 2},
        {"pss-audio --stream 0 --with voice.wav --out out.pss", "pss-audio needs a movie or, with --file, a disc image",
         2},
        {"pss-audio movie.pss --stream 7 --with voice.wav --out out.pss",
         "pss-audio: movie.pss has no audio stream 7 (it has 0, 1)", 1},
        {"pss-audio movie.pss --stream 0 --with nothing.wav --out out.pss",
         "pss-audio: cannot open nothing.wav (No such file or directory)", 1},
        {"pss-mux --video video.mpg --audio voice.wav --out out.pss",
         "pss-mux needs --video V, --audio A, --like ORIGINAL.PSS and --out", 2},
        {"pss-mux --video video.mpg --audio voice.wav --like movie.pss --out out.pss --max-size -5",
         "--max-size needs a whole number of bytes: -5", 2},
        {"pss-mux --video voice.wav --audio voice.wav --like movie.pss --out out.pss",
         "pss-mux: voice.wav holds no MPEG video that starts with a sequence header", 1},
        {"pss-mux --video video.mpg --audio voice.wav --like voice.wav --out out.pss",
         "pss-mux: voice.wav: no MPEG unit starts at byte 0; not a PSS movie, or a damaged one", 1},
        {"pss-audio video.mpg --file MOVIE/OPENING.PSS --stream 0 --with voice.wav --out out.pss",
         "pss-audio: no ISO 9660 file system: no ISO 9660 primary volume descriptor at sector 16", 1},
    };
    for (const Refusal& r : refusals) {
        Outcome o = Cli(r.args);
        EXPECT_EQ(o.exitCode, r.exitCode) << r.args;
        // The whole of standard error is compared, so an extra warning or a second message fails
        // the test as surely as a wrong one.
        EXPECT_EQ(o.err, std::string("reelhound-cli: ") + r.message + "\n") << r.args;
        EXPECT_EQ(o.out, "") << r.args;
        // All the refusals share one folder, so a file left by one would also be seen by those
        // after it. The names ending in .part and .movie.pss catch unfinished work as well as a
        // finished output.
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.pss"))) << r.args;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.pss.part"))) << r.args;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.pss.movie.pss"))) << r.args;
    }
}

// pss-mux read back through movies --file: the video elementary stream given, byte for byte, and
// the sound decoded; too large a movie refused with the numbers.
TEST_F(CliPssAudio, PssMuxRoundTripsThroughMovies) {
    // A bare video stream without a container. Its B-frames (-bf 2) make the decoding order differ
    // from the display order, so the round trip covers that case too.
    ASSERT_EQ(clitest::Run("ffmpeg -v error -y -f lavfi -i testsrc2=size=176x144:rate=25:duration=1.2 -c:v mpeg2video "
                           "-bf 2 -q:v 6 -f mpeg2video " +
                           ShellQuote(dir.File("new.m2v"))),
              "");
    Outcome o = Cli("pss-mux --video new.m2v --audio voice.wav --like movie.pss --out new.pss --max-size 50000000");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // voice.wav is mono at 44100 Hz, but the result is stereo at 24000 Hz with interleave 0x200:
    // the sound's format comes from the movie given with --like, not from the audio file.
    EXPECT_NE(o.out.find("\naudio stream 0: Sony ADPCM, 24000 Hz, 2 channel(s), interleave 0x200, "), std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("\nwrote new.pss: " + std::to_string(std::filesystem::file_size(dir.File("new.pss"))) +
                         " bytes in packs of 2048 (50000000 allowed)\n"),
              std::string::npos)
        << o.out;
    Outcome movies = Cli("movies --file new.pss --dest mkv");
    ASSERT_EQ(movies.exitCode, 0) << movies.err << movies.out;
    // With -c copy the pictures are not encoded again, so the video taken out of the MKV can be
    // compared byte for byte with what went in.
    ASSERT_EQ(clitest::Run("ffmpeg -v error -y -i " + ShellQuote(dir.File("mkv/new.mkv")) +
                           " -map 0:v:0 -c copy -f mpeg2video " + ShellQuote(dir.File("back.m2v"))),
              "");
    EXPECT_TRUE(ReadWholeFile(dir.File("back.m2v")) == ReadWholeFile(dir.File("new.m2v")));
    // The sound: 1.25 s of stereo at the stream's 24000 Hz, as ffmpeg decodes the movie's FLAC.
    testsupport::CommandResult pcm = RunCommand("ffmpeg -v error -i " + ShellQuote(dir.File("mkv/new.mkv")) +
                                                " -map 0:a:0 -f s16le -ac 2 -ar 24000 - | wc -c");
    // A 16-bit stereo sample takes 4 bytes, so 120000 bytes would be exactly 1.25 * 24000 = 30000
    // samples. The allowance of 896 is one interleave block: 0x200 bytes are 32 ADPCM blocks of 16
    // bytes, each holding 28 samples.
    EXPECT_NEAR(std::atof(pcm.output.c_str()) / 4, 1.25 * 24000, 28 * 32);

    // A limit of 20000 bytes is too small for this movie. The size it would have had is left open
    // in the check, since it depends on the encoder, and no output may exist afterwards.
    Outcome big = Cli("pss-mux --video new.m2v --audio voice.wav --like movie.pss --out big.pss --max-size 20000");
    EXPECT_EQ(big.exitCode, 1);
    EXPECT_EQ(big.err.rfind("reelhound-cli: pss-mux: the movie would be ", 0), 0u) << big.err;
    EXPECT_NE(big.err.find(" over the limit of 20000; "), std::string::npos) << big.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("big.pss")));
}

}  // namespace
