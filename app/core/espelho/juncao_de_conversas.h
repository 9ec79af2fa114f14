#pragma once

// Twin conversations: the one first made on this device that never learned its
// remote id (a pending twin) and the copy a sync pass pulled from the account under a
// new local id. These are the pure rules that find such pairs, choose which of the two
// stays and join their histories; the account mirror runs the merges.

#include "core/registros/models.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace juncao_de_conversas {

// Two times in milliseconds this close or closer count as made together.
inline constexpr qint64 janelaMs = 600'000;
// Comparable utterances are cut here.
inline constexpr qsizetype limiteDaFala = 400;
// Shorter openings never match by content.
inline constexpr qsizetype minimoDaFala = 12;

// Syncs, in the foreground, without a remote id, of the account or of nobody.
bool podeSerGemeaPendente(const Conversation& conversa, const QString& conta);
// The server copy's client id and origin and the local origins are all blank, and the
// local id is not a companion's.
bool podeCompararPorConteudo(const Conversation& local, const QString& clientIdDaCopia,
                             const QString& origemDaCopia);
// White space runs become one space, trimmed, lower case, at most 400 characters.
QString falaComparavel(const QString& texto);
// The first message with role "user" and a non-empty text.
std::optional<Message> primeiraMensagemDaPessoa(const QList<Message>& mensagens);
// Its text, or the empty text.
QString primeiraFalaDaPessoa(const QList<Message>& mensagens);
// Both comparable forms have at least 12 characters and one starts with the other.
bool aberturasCasam(const QString& a, const QString& b);
bool criadasJuntas(qint64 a, qint64 b);
// Exactly one of the two ids is a companion's, and that conversation's origin is "sinapse".
bool ehResiduoDeSinapseAntiga(const Conversation& a, const Conversation& b);

// (stays, leaves): the only one without a remote id stays; else the older; on equal
// times the first.
std::pair<Conversation, Conversation> quemFica(const Conversation& a, const Conversation& b);

// One history from two. The longer is the base (the staying one's on a tie). A message
// of the other history is dropped only when an unmatched base message has the same
// role, comparable text and attachments; each base message absorbs at most one, so
// repeated messages ("ok", "continua") and equal texts with other attachments stay.
// Messages without text are always kept. Ids stay unique within the staying
// conversation ("~j" and further "~"), parents follow their renamed messages, and the
// result is ordered by creation time.
QList<Message> juntarHistoricos(const QString& ficaId, const QList<Message>& historicoQueSai,
                                const QList<Message>& historicoQueFica);

// What one merge looked like, for the problem report.
class DiagnosticoDaJuncao {
public:
    DiagnosticoDaJuncao(const Conversation& fica, const QList<Message>& historicoDaQueFica,
                        const QList<Message>& historicoDaQueSai, const Conversation& sai,
                        std::optional<bool> remotaSemClientId);

    bool convJuntas = false;
    std::optional<bool> msgJuntas;
    QString origemDaQueFica;
    QString origemDaQueSai;
    QString clientIdDaCopia;

    // Begins with a space.
    QString resumo() const;

private:
    static QString _origem(const QString& origem);
    static std::optional<bool> _primeirasJuntas(const QList<Message>& a, const QList<Message>& b);
};

QString resumoDaJuncao(const QString& caminho, const QString& criterio, int pares,
                       const std::optional<DiagnosticoDaJuncao>& diagnostico = std::nullopt);

} // namespace juncao_de_conversas
