#include "variables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "text.h"
#include "wildcard.h"
#include "worktally.h"

extern char** environ;

namespace posix {

namespace {

// The process environment, kept by us: a table by name in any case beside
// the block environ points at. glibc's getenv and setenv walk the whole
// block, so a batch file that sets a variable in each of thousands of blocks
// would cost the square of its length; here each read or set costs the same
// however many there are. Programs started with environ still get them all.
class store {
public:
    const char* find(std::string_view name)
    {
        adopt();
        ++worktally().variableprobes;
        auto it = index.find(text::lowered(name));
        return it == index.end() ? nullptr : block[it->second];
    }

    void put(std::string_view name, std::string_view value)
    {
        adopt();
        ++worktally().variableprobes;
        std::string key = text::lowered(name);
        auto it = index.find(key);
        if (value.empty()) {
            if (it != index.end())
                remove(it->second, key);
        } else if (it != index.end()) {
            // The spelling already there stays, as on Windows.
            std::string& entry = *texts[it->second];
            entry.erase(entry.find('=') + 1).append(value);
            block[it->second] = entry.data();
        } else {
            append(std::string(name) + "=" + std::string(value));
        }
        environ = block.data();
    }

    // Every entry as NAME=value, in no order.
    std::vector<const char*> entries()
    {
        adopt();
        worktally().variableprobes += texts.size();
        return {block.begin(), block.end() - 1};
    }

    void replace(const std::vector<std::pair<std::string, std::string>>& all)
    {
        clear();
        for (const auto& [name, value] : all)
            append(name + "=" + value);
        environ = block.data();
    }

private:
    std::vector<std::unique_ptr<std::string>> texts;
    std::vector<char*> block{nullptr};  // texts' data, then the null that ends it
    std::unordered_map<std::string, std::size_t> index;  // lower case name: the first entry of it
    std::size_t duplicates = 0;  // entries of a name in another case, handed to us by our parent

    static std::string_view nameof(const std::string& entry) { return std::string_view(entry).substr(0, entry.find('=')); }

    void clear()
    {
        texts.clear();
        block.assign(1, nullptr);
        index.clear();
        duplicates = 0;
    }

    void append(std::string entry)
    {
        texts.push_back(std::make_unique<std::string>(std::move(entry)));
        block.back() = texts.back()->data();
        block.push_back(nullptr);
        if (!index.emplace(text::lowered(nameof(*texts.back())), texts.size() - 1).second)
            ++duplicates;
    }

    void remove(std::size_t at, const std::string& key)
    {
        index.erase(key);
        std::size_t last = texts.size() - 1;
        if (at != last) {
            texts[at] = std::move(texts[last]);
            block[at] = texts[at]->data();
            index[text::lowered(nameof(*texts[at]))] = at;
        }
        texts.pop_back();
        block.pop_back();
        block.back() = nullptr;
        // Another spelling of the same name becomes the one seen, as a
        // search from the top of the environment would find it.
        if (duplicates > 0)
            for (std::size_t k = 0; k < texts.size(); ++k)
                if (text::lowered(nameof(*texts[k])) == key) {
                    index[key] = k;
                    --duplicates;
                    break;
                }
    }

    // Someone else's setenv or unsetenv (or none of ours yet): take the
    // environment as it stands. setenv moves environ to a block of its own;
    // unsetenv shifts ours down, leaving a null where our last entry was.
    void adopt()
    {
        if (environ == block.data() && (texts.empty() || block[texts.size() - 1] != nullptr))
            return;
        std::vector<std::string> now;
        for (char** e = environ; e && *e; ++e)
            now.emplace_back(*e);
        worktally().variableprobes += now.size();
        clear();
        for (std::string& entry : now)
            if (entry.find('=') != std::string::npos)
                append(std::move(entry));
        environ = block.data();
    }
};

store& environment()
{
    static store* shared = new store;  // never freed: environ points into it to the end
    return *shared;
}

}  // namespace

std::optional<std::string> variables::get(std::string_view name) const
{
    if (tools::sameignoringcase(name, "PATH"))
        return batchpath.empty() ? std::nullopt : std::optional<std::string>(batchpath);
    const char* found = environment().find(name);
    if (!found)
        return std::nullopt;
    return std::string(std::strchr(found, '=') + 1);
}

void variables::set(std::string_view name, std::string_view value)
{
    if (tools::sameignoringcase(name, "PATH")) {
        batchpath = value;
        return;
    }
    environment().put(name, value);
}

std::vector<std::pair<std::string, std::string>> variables::all() const
{
    std::vector<std::pair<std::string, std::string>> list;
    for (const char* e : environment().entries()) {
        const char* equals = std::strchr(e, '=');
        std::string_view name(e, static_cast<std::size_t>(equals - e));
        if (!name.empty() && !tools::sameignoringcase(name, "PATH"))
            list.emplace_back(std::string(name), std::string(equals + 1));
    }
    if (!batchpath.empty())
        list.emplace_back("PATH", batchpath);
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return tools::namebefore(a.first, b.first); });
    return list;
}

variables::saved variables::save() const
{
    saved values;
    for (const char* e : environment().entries()) {
        const char* equals = std::strchr(e, '=');
        if (equals != e)
            values.environment.emplace_back(std::string(e, static_cast<std::size_t>(equals - e)),
                                            std::string(equals + 1));
    }
    values.path = batchpath;
    return values;
}

void variables::restore(const saved& values)
{
    environment().replace(values.environment);
    batchpath = values.path;
}

}  // namespace posix
