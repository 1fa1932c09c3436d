# A loopback HTTP server for the download tests: prints its port, then serves until killed.
#   /part.stl      200 with a small STL body
#   /moved         302 to /part.stl          /loop   302 to itself (more redirects than followed)
#   /secret 401    /proxy 407                /missing 404    /broken 500
#   /drop          the connection closed before any answer
import http.server
import sys

BODY = b"solid part\nendsolid part\n"


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        codes = {"/secret": 401, "/proxy": 407, "/missing": 404, "/broken": 500}
        if self.path == "/part.stl":
            self.answer(200, BODY)
        elif self.path == "/moved":
            self.send_response(302)
            self.send_header("Location", "/part.stl")
            self.end_headers()
        elif self.path == "/loop":
            self.send_response(302)
            self.send_header("Location", "http://%s/loop" % self.headers["Host"])
            self.end_headers()
        elif self.path == "/drop":
            self.close_connection = True
            self.wfile.flush()
            self.connection.close()
        else:
            code = codes.get(self.path, 404)
            self.answer(code, b"<html>error %d</html>" % code)

    def answer(self, code, body):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
