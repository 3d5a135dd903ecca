#pragma once

#include <QLatin1StringView>

// The names of the catalogue's seven tables and of their fields, as the store
// and every older data folder spell them. SQL written with these cannot name
// a field that does not exist without the compiler noticing.

namespace tbl {
inline constexpr QLatin1StringView vk{"vk"};             // cassettes
inline constexpr QLatin1StringView felvetel{"felvetel"}; // recordings
inline constexpr QLatin1StringView tipus{"tipus"};       // cassette types
inline constexpr QLatin1StringView mufaj{"mufaj"};       // genres
inline constexpr QLatin1StringView minoseg{"minoseg"};   // picture qualities
inline constexpr QLatin1StringView szereplo{"szereplo"}; // performers
inline constexpr QLatin1StringView programok{"programok"};
// Beside the seven: a recording's speed and flags (no row: SP, no flag).
inline constexpr QLatin1StringView felvetel_jellemzo{"felvetel_jellemzo"};
// Not one of the seven: the loans' history, made by the catalogue at its start.
inline constexpr QLatin1StringView kolcsonzes{"kolcsonzes"};
} // namespace tbl

namespace col {

namespace vk {
inline constexpr QLatin1StringView vk{"vk"}; // the cassette number, the key
inline constexpr QLatin1StringView azonosito{"azonosito"};
inline constexpr QLatin1StringView hossz{"hossz"};
inline constexpr QLatin1StringView szabad{"szabad"};
inline constexpr QLatin1StringView megjegyzes{"megjegyzes"};
inline constexpr QLatin1StringView tipus{"tipus"}; // key of the type
inline constexpr QLatin1StringView kolcsonadva{"kolcsonadva"};
inline constexpr QLatin1StringView dat_kolcs{"dat_kolcs"};
inline constexpr QLatin1StringView kinek{"kinek"};
inline constexpr QLatin1StringView tipus_nev{"tipus_nev"}; // the type's name as last saved
} // namespace vk

namespace felvetel {
inline constexpr QLatin1StringView vk{"vk"};             // the cassette
inline constexpr QLatin1StringView felvetel{"felvetel"}; // the track
inline constexpr QLatin1StringView cim{"cim"};
inline constexpr QLatin1StringView hossz{"hossz"};
inline constexpr QLatin1StringView minoseg{"minoseg"}; // key of the quality
inline constexpr QLatin1StringView mufaj{"mufaj"};     // key of the genre
inline constexpr QLatin1StringView szereplok{"szereplok"};
inline constexpr QLatin1StringView rendezte{"rendezte"};
inline constexpr QLatin1StringView datum{"datum"};
inline constexpr QLatin1StringView szamlalo_tol{"szamlalo_tol"};
inline constexpr QLatin1StringView szamlalo_ig{"szamlalo_ig"};
inline constexpr QLatin1StringView megjegyzes{"megjegyzes"};
} // namespace felvetel

namespace felvetel_jellemzo {
inline constexpr QLatin1StringView vk{"vk"};
inline constexpr QLatin1StringView felvetel{"felvetel"};
inline constexpr QLatin1StringView sebesseg{"sebesseg"}; // "SP", "LP", "EP"
inline constexpr QLatin1StringView vedett{"vedett"};     // 0/1, likewise the two below
inline constexpr QLatin1StringView felulirhato{"felulirhato"};
inline constexpr QLatin1StringView megnezve{"megnezve"};
} // namespace felvetel_jellemzo

// tipus, mufaj, minoseg and szereplo: a key and a name.
namespace master {
inline constexpr QLatin1StringView az{"az"};
inline constexpr QLatin1StringView nev{"nev"};
} // namespace master

namespace programok {
inline constexpr QLatin1StringView programok{"programok"};
inline constexpr QLatin1StringView programok_nev{"programok_nev"};
inline constexpr QLatin1StringView link{"link"};
inline constexpr QLatin1StringView letoltlink{"letoltlink"};
inline constexpr QLatin1StringView kategoria{"kategoria"};
inline constexpr QLatin1StringView ingyenes{"ingyenes"};
inline constexpr QLatin1StringView leiras{"leiras"};
inline constexpr QLatin1StringView kep{"kep"};
} // namespace programok

// One loan: who had the cassette from which day, until when it was due and
// the day it came back (empty while it is out).
namespace kolcsonzes {
inline constexpr QLatin1StringView az{"az"};
inline constexpr QLatin1StringView vk{"vk"};
inline constexpr QLatin1StringView kinek{"kinek"};
inline constexpr QLatin1StringView tol{"tol"};
inline constexpr QLatin1StringView hatarido{"hatarido"};
inline constexpr QLatin1StringView vissza{"vissza"};
} // namespace kolcsonzes

} // namespace col
