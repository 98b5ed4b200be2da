// SPDX-License-Identifier: MIT
/* Who may ask, and who may post. */
#include "../../cgi/access.h"

#include "../support/router_files.h"

static const struct {
	const char *host;
	bool own;
} HOSTS[] = {
	{ "192.168.1.1", true },
	{ "192.168.1.1:8080", true },
	{ "[fe80::1]", true },
	{ "[::1]:443", true },
	{ "localhost", true },
	{ "LocalHost:80", true },
	{ "router.home", true },
	{ "ROUTER.home:8080", true },
	{ "office", true },
	{ "router.home.example", false },
	{ "router", false },
	{ "evil.example", false },
	{ "192.168.1.1.evil.example", false },
	{ "192.168.1.256", false },
	{ "192.168.1", false },
	{ "192.168.1.1:", false },
	{ "192.168.1.1:8x", false },
	{ "192.168.1.1:80:80", false },
	{ "[fe80::1", false },
	{ "[fe80::1]x", false },
	{ "[192.168.1.1]", false },
	{ "[]", false },
	{ "[", false },
	{ "::1", false },
	{ "# localhosts", false },
	{ "", false },
	{ nullptr, false },
};

TEST(is_own_host, knows_addresses_and_the_names_that_are_listed)
{
	fresh_router router;
	write_file(HOST_NAMES, "router.home\r\n\noffice");
	for (const auto &row : HOSTS) {
		EXPECT_EQ(is_own_host(row.host), row.own) << (row.host ? row.host : "none");
	}
	EXPECT_FALSE(is_own_host(std::string(300, 'a').c_str()));
}

TEST(is_own_host, needs_no_list)
{
	fresh_router router;
	EXPECT_TRUE(is_own_host("localhost"));
	EXPECT_FALSE(is_own_host("router.home"));
}

static const char HERE[] = "192.168.1.1:8080";

static bool is_from_here(const char *host, const char *origin, const char *referer)
{
	const post_source from = { host, origin, referer, nullptr };
	return is_same_site(&from);
}

static const struct {
	const char *host, *origin, *referer;
	bool same;
} PLACES[] = {
	{ HERE, nullptr, nullptr, true },
	{ nullptr, nullptr, nullptr, true },
	{ HERE, "http://192.168.1.1:8080", nullptr, true },
	{ HERE, "https://192.168.1.1:8080", nullptr, true },
	{ HERE, nullptr, "http://192.168.1.1:8080/qos_config/cgi-bin/main.cgi?obj=ip", true },
	{ HERE, nullptr, "http://192.168.1.1:8080", true },
	{ HERE, nullptr, "http://192.168.1.1:8080?x", true },
	{ HERE, nullptr, "http://192.168.1.1:8080#x", true },
	{ HERE, "http://192.168.1.1:8080", "http://192.168.1.1:8080/x", true },
	{ "Router.lan", "http://router.LAN", nullptr, true },
	{ HERE, "http://192.168.1.1", nullptr, false },
	{ HERE, "http://192.168.1.1:80800", nullptr, false },
	{ HERE, "http://192.168.1.1:808", nullptr, false },
	{ HERE, "http://192.168.1.1:8080.evil.example", nullptr, false },
	{ HERE, "http://evil.example", nullptr, false },
	{ HERE, "http://evil.example/192.168.1.1:8080", nullptr, false },
	{ HERE, nullptr, "http://evil.example/192.168.1.1:8080", false },
	{ HERE, nullptr, "http://evil.example/?http://192.168.1.1:8080/", false },
	{ HERE, nullptr, "http://192.168.1.1:8080@evil.example/", false },
	{ HERE, nullptr, "http://evil.example@192.168.1.1:8080/", false },
	{ HERE, nullptr, "evil?://192.168.1.1:8080/", false },
	{ HERE, "http://192.168.1.1:8080", "http://evil.example/", false },
	{ HERE, "http://evil.example", "http://192.168.1.1:8080/", false },
	{ HERE, "null", nullptr, false },
	{ HERE, "", nullptr, false },
	{ HERE, nullptr, "", false },
	{ HERE, "192.168.1.1:8080", nullptr, false },
	{ HERE, "http://", nullptr, false },
	{ nullptr, "http://192.168.1.1:8080", nullptr, false },
	{ nullptr, nullptr, "http://192.168.1.1:8080/", false },
	{ "", "http://192.168.1.1:8080", nullptr, false },
};

TEST(is_same_site, knows_the_pages_of_this_router)
{
	for (const auto &row : PLACES)
		EXPECT_EQ(is_from_here(row.host, row.origin, row.referer), row.same)
			<< (row.origin ? row.origin : "-") << " "
			<< (row.referer ? row.referer : "-");
}

TEST(is_same_site, believes_what_the_browser_says_of_itself)
{
	static const struct {
		const char *fetch_site;
		bool same;
	} SITES[] = {
		{ nullptr, true },	 { "same-origin", true }, { "none", true },
		{ "same-site", false }, { "cross-site", false }, { "", false },
	};
	for (const auto &row : SITES) {
		const post_source from = { "localhost", nullptr, nullptr, row.fetch_site };
		EXPECT_EQ(is_same_site(&from), row.same)
			<< (row.fetch_site ? row.fetch_site : "-");
	}
}
