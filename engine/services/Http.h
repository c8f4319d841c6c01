#pragma once
// Plain HTTP(S) for the back end: one worker thread per client, connect and read timeouts,
// a cap on the body, redirects followed a few times. Results arrive through Completions.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace engine::services {

struct HttpRequest {
    std::string method = "GET";  // GET, PUT or POST
    std::string url;             // http://host[:port]/path or https://...
    std::string body;
    std::string contentType = "application/json";
    float connectTimeout = 3.0f;  // seconds
    float readTimeout = 5.0f;
    std::size_t maxBody = 256 * 1024;
};

struct HttpResult {
    int status = 0;        // 0: no answer
    std::string body;
    std::string error;     // why there was no usable answer; never holds the address
    bool connected = false;  // a server answered at all (for the offline notice)
    double retryAfter = 0;   // seconds a 429 or 503 asked us to wait
    bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();  // never waits for a request in flight; its result is dropped
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queues the request on the worker; `done` runs on the main thread.
    void Send(HttpRequest request, std::function<void(HttpResult)> done);
    // Blocking; what the worker runs. Usable from any thread.
    static HttpResult Perform(const HttpRequest& request);

    struct State;  // shared with the worker, which may outlive the client

private:
    std::shared_ptr<State> state_;
};

}  // namespace engine::services
