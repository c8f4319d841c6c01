/*
 * Runs HTTP requests away from the main thread, one at a time and in the order they were sent.
 * Send puts a job in the queue of the shared State and starts the worker thread on the first call.
 * The worker takes a job, runs the blocking Perform on it and posts the result to Completions,
 * from where the caller's callback runs. Client, worker and posted results share ownership of
 * State, so its mutex and stop flag stay valid after the client is destroyed. The destructor sets
 * that flag, which ends the worker and drops undelivered results.
 */
#include "engine/services/Http.h"

// The browser build has its own client on the page's fetch (HttpBrowser.cpp).
#ifndef __EMSCRIPTEN__

#include <httplib.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/services/Completions.h"

namespace engine::services {

// The mutex guards the other fields. `running` goes back to false only once the worker has seen
// `stop`, so a client has at most one worker.
struct HttpClient::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<HttpRequest, std::function<void(HttpResult)>>> jobs;
    bool stop = false;
    bool running = false;
};

namespace {

// Splits a float into whole seconds and microseconds: 2.5 gives sec 2 and usec 500000. Zero and
// negative settings are raised to 0.05 s.
void SetTimeout(float seconds, time_t& sec, time_t& usec) {
    if (seconds < 0.05f) seconds = 0.05f;
    sec = static_cast<time_t>(seconds);
    usec = static_cast<time_t>((seconds - static_cast<float>(sec)) * 1e6f);
}

void Work(std::shared_ptr<HttpClient::State> state) {
    for (;;) {
        std::pair<HttpRequest, std::function<void(HttpResult)>> job;
        {
            std::unique_lock lock(state->mutex);
            // The condition is tested before sleeping and after each wake, so a job queued before
            // the thread got here is not missed and a spurious wake does no harm.
            state->wake.wait(lock, [&] { return state->stop || !state->jobs.empty(); });
            if (state->stop) {
                state->running = false;
                return;
            }
            job = std::move(state->jobs.front());
            state->jobs.pop_front();
        }
        // Runs with the mutex released, so neither Send nor the destructor has to wait for a slow
        // server.
        HttpResult result = HttpClient::Perform(job.first);
        {
            std::lock_guard lock(state->mutex);
            if (state->stop) {
                state->running = false;
                return;
            }
        }
        // The client may be gone when this drains; the state says so.
        Completions::Post([state, done = std::move(job.second), result = std::move(result)]() mutable {
            // `stop` is read under the lock but `done` runs after its release: a callback that
            // calls Send on the same client would otherwise deadlock on this non-recursive mutex.
            bool stopped;
            {
                std::lock_guard lock(state->mutex);
                stopped = state->stop;
            }
            if (!stopped && done) done(std::move(result));
        });
    }
}

}  // namespace

HttpClient::HttpClient() : state_(std::make_shared<State>()) {}

// Queued jobs are dropped without calling their callbacks. A request in flight runs on in the
// detached thread, which then finds `stop` set and exits.
HttpClient::~HttpClient() {
    std::lock_guard lock(state_->mutex);
    state_->stop = true;
    state_->jobs.clear();
    state_->wake.notify_all();
}

void HttpClient::Send(HttpRequest request, std::function<void(HttpResult)> done) {
    std::lock_guard lock(state_->mutex);
    state_->jobs.emplace_back(std::move(request), std::move(done));
    // Tested and set under the same lock, so two calls to Send cannot both start a worker.
    if (!state_->running) {
        state_->running = true;
        // Detached: a request stuck in a slow server must never hold the game's exit.
        std::thread(Work, state_).detach();
    }
    state_->wake.notify_one();
}

// Each failure returns early with `error` filled in; reaching the end means a 2xx status and a
// body handed over.
HttpResult HttpClient::Perform(const HttpRequest& request) {
    HttpResult out;
    const std::string& url = request.url;
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) {
        out.error = "not an http or https address";
        return out;
    }
    const std::string scheme = url.substr(0, schemeEnd);
    if (scheme != "http" && scheme != "https") {
        out.error = "not an http or https address";
        return out;
    }
    // The search starts past "://", or its slashes would be taken for the path. For the http
    // scheme schemeEnd is 4, so it starts at 7. A URL without a path asks for "/".
    const auto pathStart = url.find('/', schemeEnd + 3);
    const std::string origin = pathStart == std::string::npos ? url : url.substr(0, pathStart);
    const std::string path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
    if (origin.size() <= schemeEnd + 3) {
        out.error = "the address names no host";
        return out;
    }
    httplib::Client client(origin);
    if (!client.is_valid()) {
        out.error = "this build cannot reach such an address";
        return out;
    }
    time_t s = 0, us = 0;
    SetTimeout(request.connectTimeout, s, us);
    client.set_connection_timeout(s, us);
    SetTimeout(request.readTimeout, s, us);
    client.set_read_timeout(s, us);
    client.set_write_timeout(s, us);
    client.set_follow_location(true);
    client.set_keep_alive(false);

    httplib::Result res{nullptr, httplib::Error::Unknown};
    bool tooBig = false;
    if (request.method == "GET") {
        std::string body;
        // Returning false stops the download before the piece that would pass the cap is stored. A
        // body of exactly maxBody bytes is still accepted.
        res = client.Get(path, httplib::Headers{}, [&](const char* data, size_t length) {
            if (body.size() + length > request.maxBody) {
                tooBig = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        if (res) res->body = std::move(body);
    } else if (request.method == "PUT") {
        res = client.Put(path, request.body, request.contentType);
    } else if (request.method == "POST") {
        res = client.Post(path, request.body, request.contentType);
    } else {
        out.error = "unsupported method " + request.method;
        return out;
    }
    // Tested before `res`, because the stopped download also shows up there as a failed request,
    // and its generic error would hide the real cause.
    if (tooBig) {
        out.connected = true;
        out.error = "the answer is larger than " + std::to_string(request.maxBody / 1024) + " KiB";
        return out;
    }
    if (!res) {
        const httplib::Error e = res.error();
        // Both errors come after a connection was made, so they count as having reached a server
        // even though there is no usable answer.
        out.connected = e == httplib::Error::ExceedRedirectCount || e == httplib::Error::Read;
        out.error = e == httplib::Error::ExceedRedirectCount ? "too many redirects"
                    : e == httplib::Error::Connection        ? "no connection (refused, unreachable or timed out)"
                    : e == httplib::Error::Read              ? "no answer in time"
                                                             : httplib::to_string(e);
        return out;
    }
    out.connected = true;
    out.status = res->status;
    if (res->status == 429 || res->status == 503) {
        const std::string after = res->get_header_value("Retry-After");
        // "120" gives 120 seconds. Text that atof cannot read as a number, such as the date form
        // of this header, gives 0, the same as no header.
        out.retryAfter = after.empty() ? 0 : std::atof(after.c_str());
    }
    if (res->status < 200 || res->status >= 300) {
        out.error = "the server answered " + std::to_string(res->status);
        return out;
    }
    out.body = std::move(res->body);
    return out;
}

}  // namespace engine::services

#endif  // !__EMSCRIPTEN__
