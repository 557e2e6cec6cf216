// Records several cameras with one process.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media_contents.h"
#include "recorder_service.h"

namespace kel::tavren::tests {
namespace {

constexpr const char *unreachable = "rtsp://127.0.0.1:1/camera";

bool is_recorded(const std::string &file) {
  return text_of(file).size() > 10000;
}

struct Mistake {
  const char *name;
  std::string text;
  std::string line;
};

void PrintTo(const Mistake &mistake, std::ostream *out) {
  *out << mistake.name;
}

class RecordCamerasWithAMistake : public testing::TestWithParam<Mistake> {};

TEST_P(RecordCamerasWithAMistake, NamesTheGroupAndStartsNothing) {
  const Configuration configuration(GetParam().text);
  const Outcome outcome = run(service_command(configuration));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "record_cameras: error " + configuration.path() + ": " + GetParam().line + '\n');
  EXPECT_EQ(configuration.files(), 1U);
}

const std::string camera_group = "[front]\nuri=rtsp://127.0.0.1:1/x\n";

INSTANTIATE_TEST_SUITE_P(
    EachKind, RecordCamerasWithAMistake,
    testing::Values(
        Mistake{"key", camera_group + "outptu=a.mkv\n", "[front]: unknown key \"outptu\""},
        Mistake{"key in the defaults", "[defaults]\nsegmnt=4\n" + camera_group,
                "[front]: unknown key \"segmnt\""},
        Mistake{"no uri", camera_group + "[yard]\nretry=3\n", "[yard]: uri is missing"},
        Mistake{"one file twice",
                camera_group + "output=a.mkv\n[yard]\nuri=rtsp://[::1]/\noutput=./a.mkv\n",
                "[yard]: writes the same file as [front]: ./a.mkv"},
        Mistake{"one file for all",
                "[defaults]\noutput=a.mkv\n" + camera_group + "[yard]\nuri=rtsp://h/\n",
                "[yard]: writes the same file as [front]: a.mkv"},
        Mistake{"a name twice", camera_group + camera_group,
                "[front]: there are two groups of this name"},
        Mistake{"number", camera_group + "segment=soon\n",
                "[front]: Cannot parse double value “soon” for segment"},
        Mistake{"range", camera_group + "duration=-1\n",
                "[front]: duration must be from 0 to 1000000000 seconds"},
        Mistake{"truth value", camera_group + "overwrite=yes\n",
                "[front]: overwrite must be true or false"},
        Mistake{"transport", camera_group + "transport=carrier pigeon\n",
                "[front]: transport takes auto, tcp or udp, not \"carrier pigeon\""},
        Mistake{"address", "[front]\nuri=http://joe:secret@host/\n",
                "[front]: gst-resource-error-quark 3: not the address of a camera: "
                "\"http://joe:***@host/\""},
        Mistake{
            "password", camera_group + "user=joe\npassword-file=/nowhere\n",
            "[front]: cannot read the password: Failed to open file “/nowhere”: No such file or "
            "directory"},
        Mistake{"no camera", "[defaults]\nretry=3\n", "there is no camera in the file"},
        Mistake{"no group", "uri=rtsp://h/\n", "Key file does not start with a group"}));

TEST(RecordCameras, StartsNothingIfAFileCannotBeWritten) {
  const Configuration configuration("");
  configuration.write(group("front", unreachable, configuration.file("a.mkv")) +
                      group("yard", unreachable, configuration.file("a.xyz")));
  const Outcome outcome = run(service_command(configuration));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("[yard]: "), std::string::npos) << outcome.err;
  EXPECT_EQ(configuration.files(), 1U);
}

TEST(RecordCameras, NeedsOneConfiguration) {
  EXPECT_EQ(run({RECORD_CAMERAS}).err,
            "record_cameras: error expects one argument, the configuration file\n");
  EXPECT_EQ(run({RECORD_CAMERAS, "a", "b"}).status, 1);
}

TEST(RecordCameras, RecordsEachCameraUntilItIsTerminated) {
  const Camera camera;
  const Configuration configuration("");
  configuration.write("[defaults]\ntransport=tcp\n" +
                      group("front", camera.uri, configuration.file("front.mkv")) +
                      group("yard", camera.uri, configuration.file("yard.mp4")));
  Child_Process service(service_command(configuration));
  ASSERT_TRUE(eventually([&] {
    return is_recorded(configuration.file("front.mkv")) &&
           is_recorded(configuration.file("yard.mp4"));
  }));
  const Outcome outcome = end(service);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_NE(outcome.out.find("front: wrote "), std::string::npos) << outcome.out;
  for (const char *const name : {"front.mkv", "yard.mp4"})
    EXPECT_EQ(read_back(configuration.file(name)).codecs(),
              (std::vector<std::string>{"aac", "h264"}));
}

TEST(RecordCameras, EndsAfterTheDurationOfAllCameras) {
  const Camera camera;
  const Configuration configuration("");
  configuration.write("[defaults]\nduration=1\n" +
                      group("front", camera.uri, configuration.file("front.mkv")) +
                      group("yard", camera.uri, configuration.file("yard.mkv"), "duration=2\n"));
  const Outcome outcome = run(service_command(configuration));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NEAR(read_back(configuration.file("front.mkv")).duration, 1, 0.2);
  EXPECT_NEAR(read_back(configuration.file("yard.mkv")).duration, 2, 0.2);
}

TEST(RecordCameras, IsNotEndedByACameraThatFails) {
  const Camera camera;
  const Configuration configuration("");
  configuration.write(group("gone", unreachable, configuration.file("gone.mkv"), "retry=0\n") +
                      group("front", camera.uri, configuration.file("front.mkv"), "duration=2\n"));
  const Outcome outcome = run(service_command(configuration));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("gone: error gst-resource-error-quark 7: "), std::string::npos)
      << outcome.err;
  EXPECT_NEAR(read_back(configuration.file("front.mkv")).duration, 2, 0.2);
  EXPECT_EQ(text_of(configuration.file("gone.mkv")), "");
}

TEST(RecordCameras, RetriesACameraThatHasNotAnsweredUntilItIsTerminated) {
  const Configuration configuration("");
  configuration.write(group("gone", unreachable, configuration.file("gone.mkv")));
  Child_Process service(service_command(configuration));
  ASSERT_TRUE(service.writes("trying again"));
  const Outcome outcome = end(service);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
}

class RecordCamerasReload : public testing::Test {
protected:
  std::string output(const std::string &name) const { return configuration_.file(name); }
  void reload(Child_Process &service, const std::string &text) const {
    configuration_.write(text);
    service.send_signal(SIGHUP);
  }

  const Camera camera_;
  const Configuration configuration_{""};
};

// Returns the longest time in s between two pictures of a file.
double longest_step(const std::string &file) {
  const Outcome outcome = run({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                               "packet=pts_time", "-of", "csv=p=0", file});
  std::istringstream lines(outcome.out);
  double longest = 0;
  double last = 0;
  for (std::string line; std::getline(lines, line);) {
    const double time = g_ascii_strtod(line.c_str(), nullptr);
    longest = std::max(longest, time - last);
    last = time;
  }
  return longest;
}

TEST_F(RecordCamerasReload, LosesNoFrameOfAnUnchangedCamera) {
  const std::string front = group("front", camera_.uri, output("front.mkv"));
  configuration_.write(front + group("yard", camera_.uri, output("yard.mkv")));
  Child_Process service(service_command(configuration_));
  ASSERT_TRUE(eventually([&] { return is_recorded(output("yard.mkv")); }));
  reload(service, group("garden", camera_.uri, output("garden.mkv")) + front);
  ASSERT_TRUE(service.writes("yard: wrote "));
  ASSERT_TRUE(eventually([&] { return is_recorded(output("garden.mkv")); }));
  const Outcome outcome = end(service);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(configuration_.files(), 4U);
  const Contents front_contents = read_back(output("front.mkv"));
  EXPECT_GT(front_contents.duration, read_back(output("yard.mkv")).duration);
  EXPECT_LT(longest_step(output("front.mkv")), 0.06);
}

TEST_F(RecordCamerasReload, StartsAChangedCameraAgain) {
  configuration_.write(group("front", camera_.uri, output("front.mkv")));
  Child_Process service(service_command(configuration_));
  ASSERT_TRUE(eventually([&] { return is_recorded(output("front.mkv")); }));
  reload(service, group("front", camera_.uri, output("front.mp4")));
  ASSERT_TRUE(eventually([&] { return is_recorded(output("front.mp4")); }));
  EXPECT_EQ(end(service).status, 0);
  EXPECT_GT(read_back(output("front.mkv")).duration, 0);
  EXPECT_GT(read_back(output("front.mp4")).duration, 0);
}

TEST_F(RecordCamerasReload, WaitsForTheFileOfACameraThatWasRenamed) {
  configuration_.write(group("front", camera_.uri, output("front.mkv"), "overwrite=true\n"));
  Child_Process service(service_command(configuration_));
  ASSERT_TRUE(eventually([&] { return is_recorded(output("front.mkv")); }));
  reload(service, group("gate", camera_.uri, output("front.mkv"), "overwrite=true\nduration=1\n"));
  const Outcome outcome = service.wait();
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("gate: wrote "), std::string::npos) << outcome.out;
}

TEST_F(RecordCamerasReload, ContinuesIfTheConfigurationHasAMistake) {
  configuration_.write(group("front", camera_.uri, output("front.mkv")));
  Child_Process service(service_command(configuration_, {"--log", "json"}));
  ASSERT_TRUE(eventually([&] { return is_recorded(output("front.mkv")); }));
  reload(service, "[front]\nuri=nonsense\n[yard]\n");
  ASSERT_TRUE(service.writes("not the address of a camera"));
  reload(service, group("front", camera_.uri, output("front.mkv")) +
                      group("yard", camera_.uri, "/nowhere/yard.mkv"));
  ASSERT_TRUE(service.writes("[yard]: "));
  const Outcome outcome = end(service);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out.find("yard: "), std::string::npos) << outcome.out;
  EXPECT_LT(longest_step(output("front.mkv")), 0.06);
}

TEST_F(RecordCamerasReload, TriesAFailedCameraAgain) {
  const std::string gone = group("gone", unreachable, output("gone.mkv"), "retry=0\n");
  configuration_.write(group("front", camera_.uri, output("front.mkv")) + gone);
  Child_Process service(service_command(configuration_, {"--log", "json"}));
  ASSERT_TRUE(service.writes("Connection refused"));
  reload(service, gone + group("front", camera_.uri, output("front.mkv")));
  ASSERT_TRUE(service.writes("again\""));
  ASSERT_TRUE(service.writes("Connection refused", 2));
  ASSERT_TRUE(eventually([&] { return is_recorded(output("front.mkv")); }));
  EXPECT_EQ(end(service).status, 1);
}

}  // namespace
}  // namespace kel::tavren::tests
