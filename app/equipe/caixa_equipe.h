#pragma once

// The team inbox: every room the signed-in person sees in all of their teams, each with its
// last message and unread count, beside the pending invitations and the total unread count.
// One long poll of "/caixa" keeps it fresh; it tells the notice layer of each new message
// that deserves a notice and maps shared AI rooms to the local conversations they came from.

#include "core/avisos/avatar_do_aviso.h"
#include "core/avisos/contador_nao_lidas.h"
#include "core/base/json.h"
#include "equipe/anfitriao_da_caixa.h"
#include "equipe/conversa_da_caixa.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// A room whose last message changed and deserves a notice.
struct ChegadaNaCaixa {
    ConversaDaCaixa sala;
    QString autor;
    // The room's photo for a direct room, else the author's photo among the room's people.
    QString foto;
    QString autorId;
    // The message without markdown.
    QString texto;
    // Seconds since the epoch; 0 when absent.
    qint64 quando = 0;
};

class CaixaDaEquipe;
class EquipeEstado;

// What a desktop notification of an arrival says.
struct AvisoDaChegada {
    QString titulo;
    QString corpo;
    // 7000..8023, the same for a room on every run.
    int id = 0;
};

namespace caixa_equipe {

// A markdown message as one plain line: links keep their label, the marker characters
// (* _ ` ~) go, headings lose their hashes, and every run of white space becomes one blank.
QString textoSemMarcacao(const QString& texto);

// What the teams add to the icon badge: once the inbox has loaded, its unread total plus the
// pending invitations; before, the unread counts of the team state.
qint64 naoLidasDaEquipe(const CaixaDaEquipe& caixa, const EquipeEstado& estado);
// The same as a source of the badge, heard on every change of either.
contador_nao_lidas::FonteDoContador fonteDoContador(CaixaDaEquipe& caixa, EquipeEstado& estado);

} // namespace caixa_equipe

class CaixaDaEquipe : public QObject {
    Q_OBJECT
public:
    // The server may hold a poll this long while nothing changed; the client gives up after
    // the deadline.
    static constexpr int kEsperaSeg = 25;
    static constexpr qint64 kPrazoMs = 45'000;

    // The application's inbox is the root's (`servicos::caixaDaEquipe()`), made on the root's
    // host and handed down to the screens and to the shared chats' engine.
    explicit CaixaDaEquipe(AnfitriaoDaCaixa& anfitriao, QObject* pai = nullptr)
        : QObject(pai), _anfitriao(anfitriao) {}
    // What the inbox asks of the rest of the program; the room pages read the store through it.
    AnfitriaoDaCaixa& anfitriao() const { return _anfitriao; }
    // Stops the account listener, which would call back into it.
    ~CaixaDaEquipe() override;

    const QList<ConversaDaCaixa>& salas() const { return _salas; }
    // The invitation objects as the server sent them.
    const QList<Json>& convites() const { return _convites; }
    qint64 naoLidas() const { return _naoLidas; }
    // An answer was applied since the last account change.
    bool carregada() const { return _carregada; }
    qint64 seq() const { return _seq; }
    bool emPrimeiroPlano() const { return _emPrimeiroPlano; }

    // The room open on screen: no notice is raised for it. The room page sets it and clears
    // it on leaving, if it still holds that room.
    std::optional<QString> salaAberta;
    // A direct room's notification has the author as title and the text alone; any other the
    // room's own name (never the team's) and "author: text".
    static AvisoDaChegada avisoNoDesktop(const ChegadaNaCaixa& chegada);

    // Only the first call acts: follows the application's lifecycle and the signed-in
    // account, and starts polling at once.
    void ligar();
    bool ligada() const { return _ligada; }
    // Starts a new poll loop at once (keeping the data), so a change made on the server shows
    // without waiting. Every earlier loop stops and drops what it receives.
    void _reiniciar();

    std::optional<ConversaDaCaixa> porId(const QString& salaId) const;
    // The room behind a local conversation while its sharing is active: a mirror "sala_<id>"
    // gives that room; any other id the AI room that came from it.
    std::optional<ConversaDaCaixa> compartilhadaDe(const QString& conversaId) const;
    // The AI rooms to add to the conversation list: not archived, and neither the chat they
    // came from nor their mirror is among the listed ids. In the inbox's order.
    QList<ConversaDaCaixa> compartilhadasParaChats(const QSet<QString>& listadas) const;
    bool temAlgo() const { return !_salas.isEmpty() || !_convites.isEmpty(); }

    // Applies one "/caixa" answer. A malformed answer (a text where a number belongs, a last
    // message that is no object) throws json::ErroDeFormato and changes nothing: no room's
    // last message is marked seen and no notice goes out.
    void aplicar(const Json& resposta);

    // Application lifecycle: in the foreground only while active.
    void _aoMudarEstadoDoApp(Qt::ApplicationState estado);

    // Stops for good: every loop ends (one waiting to try again at once), the account and the
    // application are heard no more, and no loop starts again (a restart asked later does
    // nothing). What it holds stays.
    void dispose();

    int geracaoParaTeste() const { return _geracao; }
    // A loop is waiting to try again after a failure.
    bool esperandoParaTeste() const { return _esperando > 0; }
    // A loop (current or stale) has not ended yet.
    bool lacoAtivoParaTeste() const { return _lacosAtivos > 0; }

Q_SIGNALS:
    void mudou();
    // An arrival while the application is in the foreground (an in-app banner); in the
    // background it is a desktop notification instead.
    void chegouEmFrente(const ChegadaNaCaixa& chegada);
    // A tapped team desktop notification, once the host has shown the main window.
    void avisoTocado(const ChegadaNaCaixa& chegada);
    // Internal: ends a loop's back-off wait (its time is up, or a new loop started).
    void despertou();

private:
    void _contaMudou();
    QCoro::Task<> _laco(int geracao);
    QCoro::Task<> _esperar(qint64 ms);
    QCoro::Task<> _avisarDesktop(ChegadaNaCaixa chegada);

    AnfitriaoDaCaixa& _anfitriao;
    QList<ConversaDaCaixa> _salas;
    QList<Json> _convites;
    qint64 _naoLidas = 0;
    qint64 _seq = 0;
    bool _carregada = false;
    bool _emPrimeiroPlano = true;
    bool _ligada = false;
    std::optional<QString> _conta;
    int _geracao = 0;
    // Room id to the id of the last message already seen in it.
    QHash<QString, QString> _ultimaVista;
    QMetaObject::Connection _ouvinteDaConta;
    QMetaObject::Connection _ouvinteDoApp;
    int _esperando = 0;
    int _lacosAtivos = 0;
};
