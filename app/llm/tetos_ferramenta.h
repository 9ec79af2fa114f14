#pragma once

// How far one tool cycle of a turn may go: rounds, rounds without progress and time,
// chosen from where the model runs and what the conversation is for.

#include <QString>
#include <optional>

enum class ModoDeUso { chat, code };

struct TetosFerramenta {
    int voltas;
    int semProgresso;
    qint64 duracaoMs;
    bool operator==(const TetosFerramenta&) const = default;
};

namespace tetos_ferramenta {

inline constexpr TetosFerramenta kLocal{8, 4, 480'000};
inline constexpr TetosFerramenta kCodigo{200, 8, 2'700'000};
inline constexpr TetosFerramenta kChat{60, 6, 900'000};

// `duracaoDoPerfilMs` and `voltasDoPerfil` override the set when given (and usable).
TetosFerramenta tetosPara(const QString& baseUrl, std::optional<qint64> duracaoDoPerfilMs, ModoDeUso uso,
                          std::optional<qint64> voltasDoPerfil);
// The URL's host is this computer or a private network (address literals only, so
// a name such as "fdn.example.com" or "10.example.com" is not local).
bool enderecoLocal(const QString& url);

} // namespace tetos_ferramenta
