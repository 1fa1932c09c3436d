// The download service against servers the tests start on 127.0.0.1: a Python HTTP server and a
// small FTP responder of the test's own. Every download runs with a fresh temporary folder, so that
// what it leaves behind is seen.
#include "drawings.h"
#include "inet.h"

#include <gxwin.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace inet_test {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, so a missing download shows up as a failed
// comparison instead of an exception. Binary mode hands the bytes over unchanged.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Directory iteration has no set order, so the names are sorted to make the result repeatable. The
// folder must exist, or the iterator throws.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A socket listening on 127.0.0.1 at a free port, which goes to `port`.
int Listen(int& port) {
    // The close-on-exec flag keeps this socket out of the Python server, which is forked and
    // executed while an FtpServer may be listening. Otherwise that process would hold the port
    // open after the test closed it.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves the port at 0, which asks the system to pick a free one.
    // getsockname then reads back the number that was picked.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

// A port on which nothing listens (one just let go).
int FreePort() {
    int port = 0;
    // Listen fills `port` before its descriptor is handed to close, so the number is known once
    // the socket is gone.
    close(Listen(port));
    return port;
}

// A fresh temporary folder as $TMPDIR for the test's life.
class InetTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned. An unset variable is kept as an empty string, which TearDown takes as the sign
        // to unset it again.
        m_oldTmp = old ? old : "";
        // temp_directory_path reads TMPDIR itself, so the path has to be built before the variable
        // is changed. The process id and test name keep test processes that run side by side
        // apart.
        m_tmp = fs::temp_directory_path() / ("gxinet-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder of the same name. Tests that expect an
        // empty folder or exact file names would fail on its contents.
        fs::remove_all(m_tmp);
        fs::create_directories(m_tmp);
        setenv("TMPDIR", m_tmp.c_str(), 1);
    }
    void TearDown() override {
        if (m_oldTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_oldTmp.c_str(), 1);
        fs::remove_all(m_tmp);
    }
    fs::path m_tmp;
    std::string m_oldTmp;
};

// ---- parsers and temporary names ---------------------------------------------------------------

TEST_F(InetTest, ParsesHttpAndFtpAddresses) {
    std::string host, dir;
    const char* rest = nullptr;
    // The port stays part of the host, and the rest keeps its leading slash. For FTP, below, the
    // file comes back without the separator in front of it.
    ASSERT_TRUE(gxauto::InetParseHttpUrl("http://127.0.0.1:8000/a/part.stl", host, rest));
    EXPECT_EQ(host, "127.0.0.1:8000");
    EXPECT_STREQ(rest, "/a/part.stl");
    for (const char* bad : {"HTTP://h/p", "Http://h/p", "http://host", "ftp://h/f", "http:/h/p", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(gxauto::InetParseHttpUrl(bad, host, rest));
    }
    EXPECT_FALSE(gxauto::InetParseHttpUrl(nullptr, host, rest));

    // The last slash or colon after the host splits folder from file, so "dir:f.dwg" gives "dir"
    // and "f.dwg". A backslash inside the folder is kept as written. An address that ends at the
    // host's slash still parses, with folder and file both empty.
    const struct {
        const char* url;
        const char* host;
        const char* dir;
        const char* file;
    } ftp[] = {
        {"ftp://h/f.dwg", "h", "", "f.dwg"},
        {"ftp://h/a/b/f.dwg", "h", "a/b", "f.dwg"},
        {"ftp://h:2121/a\\b/f.dwg", "h:2121", "a\\b", "f.dwg"},
        {"ftp://h/dir:f.dwg", "h", "dir", "f.dwg"},
        {"ftp://h/", "h", "", ""},
    };
    for (const auto& c : ftp) {
        SCOPED_TRACE(c.url);
        ASSERT_TRUE(gxauto::InetParseFtpUrl(c.url, host, dir, rest));
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(dir, c.dir);
        EXPECT_STREQ(rest, c.file);
    }
    EXPECT_FALSE(gxauto::InetParseFtpUrl("FTP://h/f.dwg", host, dir, rest));
    EXPECT_FALSE(gxauto::InetParseFtpUrl("ftp://h", host, dir, rest));

    // Hosts and folders far longer than any fixed buffer come back whole.
    const std::string longHost(5000, 'h'), longDir(5000, 'd');
    ASSERT_TRUE(gxauto::InetParseHttpUrl(("http://" + longHost + "/p").c_str(), host, rest));
    EXPECT_EQ(host, longHost);
    ASSERT_TRUE(gxauto::InetParseFtpUrl(("ftp://" + longHost + "/" + longDir + "/f").c_str(), host, dir, rest));
    EXPECT_EQ(host, longHost);
    EXPECT_EQ(dir, longDir);
}

TEST_F(InetTest, ParsersFailWithoutTheLibrary) {
    // Kept so that the mapping can be put back at the end. It holds for the whole process, so
    // later tests would otherwise run without the library.
    const std::string real = gx::ResolveModulePath("WinInet.dll");
    ASSERT_FALSE(real.empty());
    // The binding is dropped before the name is mapped elsewhere, so that the next call has to
    // look the library up again and meets the path where no file exists.
    gxauto::InetUnbind();
    gx::MapModuleName("WinInet.dll", (m_tmp / "nowhere.so").string());
    std::string host, dir;
    const char* rest = nullptr;
    EXPECT_FALSE(gxauto::InetParseHttpUrl("http://h/p", host, rest));
    EXPECT_FALSE(gxauto::InetParseFtpUrl("ftp://h/f", host, dir, rest));
    std::string path;
    EXPECT_EQ(gxauto::InetDownloadHttpFile("h", "/p", path), E_FAIL);
    EXPECT_TRUE(FilesIn(m_tmp).empty());
    gx::MapModuleName("WinInet.dll", real);
    // No second InetUnbind is needed after the mapping is restored: a failed lookup is not
    // remembered, and the next call tries again.
    EXPECT_TRUE(gxauto::InetParseHttpUrl("http://h/p", host, rest));
}

TEST_F(InetTest, TemporaryNamesCountUpPastTakenOnes) {
    std::string path;
    HANDLE file = INVALID_HANDLE_VALUE;
    // The order of the rows matters. The files stay in the folder, so the second request for
    // part.stl finds the name taken and gets part(1).stl, and the third gets part(2).stl. Slash,
    // backslash and colon each end the folder part, and a name without an extension gains a
    // trailing dot.
    const struct {
        const char* name;
        const char* made;
    } cases[] = {
        {"/dir/part.stl", "part.stl"},       {"c:\\x\\part.stl", "part(1).stl"}, {"ftp:part.stl", "part(2).stl"},
        {"noext", "noext."},                 {"a.b.igs", "a.b.igs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(gxauto::InetCreateTempFile(c.name, path, file), S_OK);
        EXPECT_EQ(path, (m_tmp / c.made).string());
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, "x", 1, &written, nullptr));
        EXPECT_TRUE(CloseHandle(file));
        EXPECT_EQ(ReadAll(path), "x"); // made new, never an existing file overwritten
    }
    // The cases above left part.stl, part(1).stl and part(2).stl. This fills 3 to 199, so every
    // name up to part(199).stl is taken and the next request has to fail instead of reusing one.
    for (int i = 3; i < 200; ++i)
        std::ofstream(m_tmp / ("part(" + std::to_string(i) + ").stl")) << "kept";
    EXPECT_EQ(gxauto::InetCreateTempFile("part.stl", path, file), E_FAIL);
    EXPECT_EQ(ReadAll(m_tmp / "part(199).stl"), "kept");
}

// ---- HTTP ----------------------------------------------------------------------------------------

// The Python server of tests/data, on a free port, stopped with the object.
class HttpServer {
public:
    // The child's standard output goes into a pipe, and the first line it prints is read as its
    // port number. The constructor blocks until that line arrives or the child ends. Port() stays
    // 0 when the server did not start, which the tests check before going on.
    HttpServer() {
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execlp("python3", "python3", GX_SOURCE_DIR "/modules/gxautomation/tests/data/inet_http_server.py",
                   static_cast<char*>(nullptr));
            // Reached when python3 could not be executed. _exit leaves without running the exit
            // handlers and stream flushes copied from the test process.
            _exit(127);
        }
        // The parent must give up its own write end. If it kept it, a child that died without
        // printing would not produce an end of file, and the read below would wait forever.
        close(out[1]);
        char line[32] = {};
        size_t n = 0;
        // Reads byte by byte, at most 31 characters, so the last byte of the zeroed array still
        // ends the string. The newline stays in the buffer, where atoi stops. An early end of file
        // leaves an empty string, hence port 0.
        while (n + 1 < sizeof line && read(out[0], line + n, 1) == 1 && line[n] != '\n')
            ++n;
        close(out[0]);
        m_port = std::atoi(line);
    }
    ~HttpServer() {
        // The check matters because after a failed fork m_pid is -1, and kill with -1 would signal
        // every process the user may signal. waitpid collects the child so that no zombie remains.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    std::string Server() const { return "127.0.0.1:" + std::to_string(m_port); }
    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

TEST_F(InetTest, HttpDownloads) {
    HttpServer server;
    ASSERT_GT(server.Port(), 0) << "python3 did not start the server";
    const struct {
        const char* path;
        HRESULT hr;
        const char* file; // the temporary file's name on success
        std::string why;  // on failure
    } cases[] = {
        {"/part.stl", S_OK, "part.stl", ""},
        {"/moved", S_OK, "moved.", ""}, // the redirect's target is saved under the asked name
        {"/secret", E_FAIL, nullptr, "the server answered with status 401"},
        {"/proxy", E_FAIL, nullptr, "the server answered with status 407"},
        {"/missing", E_FAIL, nullptr, "the server answered with status 404"}, // an error page is no drawing
        {"/broken", E_FAIL, nullptr, "the server answered with status 500"},
        {"/drop", E_FAIL, nullptr, "the server's answer is no HTTP answer"}, // closed without an answer
        {"/loop", E_FAIL, nullptr, "the server sent it elsewhere, and that failed"}, // more redirects than followed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path, why;
        EXPECT_EQ(gxauto::InetDownloadHttpFile(server.Server().c_str(), c.path, path, &why), c.hr);
        EXPECT_EQ(why, c.why);
        // Removing the file after each success keeps the cases independent, because a leftover
        // would change the next temporary name and fail the empty-folder check.
        if (c.file) {
            EXPECT_EQ(path, (m_tmp / c.file).string());
            EXPECT_EQ(ReadAll(path), "solid part\nendsolid part\n");
            fs::remove(path);
        }
        EXPECT_TRUE(FilesIn(m_tmp).empty()) << "left behind: " << (FilesIn(m_tmp).empty() ? "" : FilesIn(m_tmp)[0]);
    }
    // Nothing listens on the port: the download fails, says so and leaves no file.
    std::string path, why;
    const std::string dead = "127.0.0.1:" + std::to_string(FreePort());
    EXPECT_EQ(gxauto::InetDownloadHttpFile(dead.c_str(), "/part.stl", path, &why), E_FAIL);
    EXPECT_EQ(why, dead + " cannot be reached: no server answers there");
    EXPECT_TRUE(FilesIn(m_tmp).empty());
}

// ---- FTP -----------------------------------------------------------------------------------------

using Files = std::map<std::string, std::string>; // a path on the server and its content

// A small FTP responder on a free port: anonymous login, CWD into the folders of its files, TYPE,
// PASV and RETR; anything else is refused. It serves one session at a time until it is destroyed.
class FtpServer {
public:
    // `passive`: the address its PASV replies name ("h1,h2,h3,h4"); its data channel listens on
    // 127.0.0.1 whatever they say.
    explicit FtpServer(std::map<std::string, std::string> files, std::string passive = "127,0,0,1")
        : m_files(std::move(files)), m_passive(std::move(passive)) {
        // The socket listens before the thread starts, so m_listen and m_port are set by the time
        // they are used. A client that connects before the first accept waits in the queue.
        m_listen = Listen(m_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~FtpServer() {
        // The order matters: the flag is set first, then shutdown wakes a thread blocked in
        // accept. The descriptor is closed after the join, so its number can't be reused while the
        // thread still holds it. The join waits for a running session to end, so clients must have
        // hung up by then.
        m_stop = true;
        shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        close(m_listen);
    }
    std::string Server() const { return "127.0.0.1:" + std::to_string(m_port); }
    // Returns a copy made under the lock, so the caller can walk it while the server thread goes
    // on recording.
    std::vector<std::string> Commands() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_commands;
    }

private:
    void Run() {
        while (!m_stop) {
            const int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0) return;
            Session(fd);
            close(fd);
        }
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error. Without it, SIGPIPE would
    // end the whole test process.
    static void Send(int fd, const std::string& text) { (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL); }
    void Session(int fd) {
        // A reply in two lines: "220-" opens it and "220 " closes it, so the client has to read on
        // to the closing line before it sends a command.
        Send(fd, "220-loopback FTP\r\n220 ready\r\n");
        std::string cwd, buffer;
        int data = -1;
        char chunk[512];
        for (;;) {
            // A received chunk may hold part of a command or several, so complete lines are taken
            // from the buffer first and more is read when no line end is left.
            const size_t lf = buffer.find('\n');
            if (lf == std::string::npos) {
                const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) break;
                buffer.append(chunk, static_cast<size_t>(n));
                continue;
            }
            std::string line = buffer.substr(0, lf);
            buffer.erase(0, lf + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_commands.push_back(line);
            }
            const std::string verb = line.substr(0, line.find(' '));
            // "CWD a/b" gives the verb "CWD" and the argument "a/b". The length check covers a
            // bare "PASV", where substr past the end would throw.
            const std::string arg = line.size() > verb.size() + 1 ? line.substr(verb.size() + 1) : "";
            if (verb == "USER")
                Send(fd, "331 password please\r\n");
            else if (verb == "PASS")
                Send(fd, "230 logged in\r\n");
            else if (verb == "TYPE")
                Send(fd, "200 type set\r\n");
            else if (verb == "CWD") {
                bool known = false;
                // A folder exists if some file's path starts with it: "a/b" matches "a/b/f.stl",
                // while "x/y" matches nothing. The new folder replaces the old one, so paths count
                // from the root.
                for (const auto& [name, body] : m_files)
                    known = known || name.rfind(arg + "/", 0) == 0;
                if (known) cwd = arg + "/";
                Send(fd, known ? "250 ok\r\n" : "550 no such folder\r\n");
            } else if (verb == "PASV") {
                int port = 0;
                // A repeated PASV drops the listener that the previous one opened.
                if (data >= 0) close(data);
                data = Listen(port);
                // The port is sent as two numbers, high byte first: 40000 becomes 156,64, as 156 *
                // 256 + 64 = 40000.
                Send(fd, "227 Entering Passive Mode (" + m_passive + "," + std::to_string(port / 256) + "," +
                             std::to_string(port % 256) + ")\r\n");
            } else if (verb == "RETR") {
                auto it = m_files.find(cwd + arg);
                // RETR is also refused when no PASV came before it, as there would be no socket to
                // accept on.
                if (it == m_files.end() || data < 0) {
                    Send(fd, "550 no such file\r\n");
                    continue;
                }
                Send(fd, "150 opening\r\n");
                // Blocks until the client connects. The socket has been listening since PASV, so a
                // client that connected earlier is already queued.
                const int conn = accept(data, nullptr, nullptr);
                Send(conn, it->second);
                // Closing the connection tells the client that the file is complete, since no
                // length was announced. The listener goes too, so each transfer needs its own
                // PASV.
                close(conn);
                close(data);
                data = -1;
                Send(fd, "226 done\r\n");
            } else if (verb == "QUIT") {
                Send(fd, "221 bye\r\n");
                break;
            } else
                Send(fd, "502 not here\r\n");
        }
        // Covers a client that asked for PASV and left without a RETR that used it.
        if (data >= 0) close(data);
    }

    std::map<std::string, std::string> m_files;
    std::string m_passive;
    mutable std::mutex m_lock; // the server thread records while the test reads
    std::vector<std::string> m_commands;
    std::atomic<bool> m_stop{false};
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
};

TEST_F(InetTest, FtpDownloads) {
    FtpServer server(Files{{"root.stl", "solid root\n"}, {"a/b/f.stl", "solid deep\n"}});
    const struct {
        const char* dir;
        const char* file;
        HRESULT hr;
        const char* body;
        std::string why; // the server's refusal in its words
    } cases[] = {
        {"", "root.stl", S_OK, "solid root\n", ""},
        {"a/b", "f.stl", S_OK, "solid deep\n", ""},
        {"", "gone.stl", E_FAIL, nullptr, "the server answered \"550 no such file\""},
        {"x/y", "f.stl", E_FAIL, nullptr, "the server answered \"550 no such folder\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dir) + "|" + c.file);
        std::string path, why;
        EXPECT_EQ(gxauto::InetDownloadFtpFile(server.Server().c_str(), c.dir, c.file, path, &why), c.hr);
        EXPECT_EQ(why, c.why);
        if (c.body) {
            EXPECT_EQ(path, (m_tmp / c.file).string());
            EXPECT_EQ(ReadAll(path), c.body);
            fs::remove(path);
        }
        EXPECT_TRUE(FilesIn(m_tmp).empty());
    }
    // One server handled all the cases, so this is the record of every session. It shows that the
    // login is anonymous, the transfer type is set to binary, and the folder goes out in a single
    // CWD.
    const auto commands = server.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "USER anonymous"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "TYPE I"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "CWD a/b"), commands.end());
    // Nothing listens: fails, no file.
    std::string path;
    EXPECT_EQ(gxauto::InetDownloadFtpFile(("127.0.0.1:" + std::to_string(FreePort())).c_str(), "", "f.stl", path),
              E_FAIL);
    EXPECT_TRUE(FilesIn(m_tmp).empty());
}

// The data channel goes to the control connection's host, whatever address the passive reply names:
// a server that names another host (127.0.0.2 here, where nothing listens) is still downloaded from.
TEST_F(InetTest, FtpDataGoesToTheControlHostOnly) {
    // The second address is the true one and serves as the comparison case. Each round has a
    // server of its own, because the address is fixed at construction.
    for (const char* passive : {"127,0,0,2", "127,0,0,1"}) {
        SCOPED_TRACE(passive);
        FtpServer server(Files{{"f.stl", "solid here\n"}}, passive);
        std::string path;
        ASSERT_EQ(gxauto::InetDownloadFtpFile(server.Server().c_str(), "", "f.stl", path), S_OK);
        EXPECT_EQ(ReadAll(path), "solid here\n");
        fs::remove(path);
    }
}

// ---- Drawings.Open of web addresses ----------------------------------------------------------------

// Open downloads into a temporary file, reads it into a new drawing that keeps the file's name, and
// removes the file whatever the outcome.
TEST_F(InetTest, DrawingsOpenRemovesTheDownloadedFile) {
    // A single triangle, the smallest content the table expects to open as a drawing. bad.stl
    // below starts like it but breaks off after the facet line.
    const std::string facet = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                              "vertex 0 1 0\nendloop\nendfacet\nendsolid t\n";
    FtpServer ftp({{"a/b/f.stl", facet}, {"bad.stl", "solid broken\nfacet\n"}});
    // The FTP server's thread is already running when this forks. The child therefore does nothing
    // but rearrange descriptors and exec, which is allowed in the copy of a process with several
    // threads.
    HttpServer http;
    ASSERT_GT(http.Port(), 0) << "python3 did not start the server";
    HostResetApplication();
    IUnknown* unknown = nullptr;
    ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unknown, AppGetCurrentApp()), S_OK);
    Drawings* drawings = nullptr;
    ASSERT_EQ(GetApplicationObject(FALSE)->get_Drawings(&drawings), S_OK);
    // The counts are totals, not changes: the first case opens one drawing, and the failed ones
    // must leave it at 1. They rely on the application starting without open drawings.
    const struct {
        std::string url;
        HRESULT hr;
        LONG count; // drawings open afterwards
    } cases[] = {
        {"ftp://" + ftp.Server() + "/a/b/f.stl", S_OK, 1},
        {"ftp://" + ftp.Server() + "/gone.stl", E_FAIL, 1},  // the download fails
        {"ftp://" + ftp.Server() + "/bad.stl", E_FAIL, 1},   // downloaded, but no drawing
        {"http://" + http.Server() + "/missing", E_FAIL, 1}, // an error page is no drawing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        BSTR name = SysAllocString(gx::AnsiToWide(c.url).c_str());
        IDrawing* d = nullptr;
        EXPECT_EQ(drawings->Open(name, nullptr, nullptr, &d), c.hr);
        SysFreeString(name);
        LONG count = 0;
        drawings->get_Count(&count);
        EXPECT_EQ(count, c.count);
        EXPECT_TRUE(FilesIn(m_tmp).empty());
        // Set when Open succeeded. The drawing reports the temporary path as its full name even
        // though the file was found removed just above. Releasing this reference doesn't close it,
        // as the later cases still count it.
        if (d) {
            BSTR full = nullptr;
            EXPECT_EQ(d->get_FullName(&full), S_OK);
            EXPECT_EQ(gx::WideToAnsi(full), (m_tmp / "f.stl").string());
            SysFreeString(full);
            d->Release();
        }
    }
    // Closes what the first case left open, then gives back the references taken above before the
    // application is reset for the tests that follow.
    EXPECT_EQ(drawings->Close(), S_OK);
    drawings->Release();
    unknown->Release();
    HostResetApplication();
}

} // namespace inet_test
