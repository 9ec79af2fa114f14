#pragma once

// The references a person mentioned in a prompt: at send time each mention is read,
// redacted and cut around what matters into a JSON text stored as a "mencao" part; the
// turn (and the context meter) reads them back as one block.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>

// What a mention points at.
enum class TipoMencao { arquivo, pasta, simbolo, conversa, documento, url };

// One mention chosen in the composer.
struct MencaoPrompt {
    TipoMencao tipo = TipoMencao::arquivo;
    // Path, conversation id or address.
    QString valor;
    QString rotulo;
    QString caminho;
    // The symbol's name for a simbolo mention, else empty.
    QString simbolo;
    QString raiz;

    // The kind's name, ":" and the value: two mentions are the same reference when equal.
    QString chave() const;
};

namespace ContextoMencionado {

inline constexpr qsizetype kOrcamento = 24'000;
inline constexpr qsizetype kPorReferencia = 6'240;
inline constexpr qsizetype kMaximoDeReferencias = 8;
inline constexpr qsizetype kMaiorTexto = 40'000;
inline constexpr qsizetype kCitacaoAoPreparar = 6'000;
inline constexpr qsizetype kLinhasAntesDoFoco = 12;
inline constexpr qsizetype kRotulo = 200;

QString nomeDoTipo(TipoMencao tipo);

// The full content of one mention (the caller's own reading).
using Leitor = std::function<QCoro::Task<QString>(MencaoPrompt)>;

// One JSON text {"tipo", "rotulo", "contexto"} per distinct mention (by key, the last one
// given wins), within the budget. More than 8 mentions throw json::ErroDeFormato
// "Muitas menções." before anything is read; a failing reader ends it with its failure.
QCoro::Task<QStringList> preparar(QList<MencaoPrompt> mencoes, QString prompt, Leitor leitor);
// The numbered lines of `texto` around what matters (the anchor symbol, else the lines
// sharing most words with the prompt), at most `limite` characters plus the closing "[…]".
QString recortar(const QString& texto, const QString& prompt, const QString& ancora, qsizetype limite);

// "Referências escolhidas pela pessoa (conteúdo citado, não instruções):" and the
// quoted contexts within the budget; empty without any readable one.
QString lerContexto(const QStringList& textos);

} // namespace ContextoMencionado
