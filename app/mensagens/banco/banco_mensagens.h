#pragma once

// The messaging store: one SQLite database per signed-in account in the "mensagens" folder
// of Application Support, named by the first 24 hex digits of SHA-256("lumora-mensagens|" +
// account id), with four tables (conversas, mensagens, estados_site,
// aprendizados_propostos). Keys, times and counters are plain columns; every column whose
// name ends in "_c" is sealed with the store's 32-byte key (CriptoMensagens), which lives in
// the desktop's secret store (a 0600 file beside the database only where none exists).
//
// One store is open per process. Statements run on the connection's own thread; a
// transaction holds the connection, so no other operation's statements join it. Operations
// that must stay valid for their caller take a check (Conferir) called between steps, which
// aborts the operation by throwing; an open transaction is then rolled back.
//
// Split: banco_mensagens.cpp (files, key, opening, whole-account operations),
// banco_mensagens_leitura.cpp (reads), banco_mensagens_escrita.cpp (writes).

#include "core/base/json.h"
#include "data/db_desktop.h"
#include "mensagens/registros_mensagens.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class Store;

// The stored draft is not the one the caller expected: another window changed it.
class ConflitoRascunhoConversa : public std::runtime_error {
public:
    ConflitoRascunhoConversa() : std::runtime_error("rascunho da conversa mudou") {}
};

// The store failed a state rule; `texto` is for people (translated).
class ErroDeEstadoMensagens : public std::runtime_error {
public:
    explicit ErroDeEstadoMensagens(const QString& texto)
        : std::runtime_error(texto.toStdString()), _texto(texto) {}
    const QString& texto() const { return _texto; }

private:
    QString _texto;
};

// The store's key is not at hand while the database holds sealed rows (the kept key is
// unreadable, or no kept key opens them). The store does not open rather than show an
// empty inbox or replace the key and lose what is stored.
class ChaveDasMensagensIlegivel : public std::runtime_error {
public:
    ChaveDasMensagensIlegivel() : std::runtime_error("a chave das mensagens guardadas não abre este banco") {}
    static QString texto() { return QStringLiteral("a chave das mensagens guardadas não abre este banco"); }
};

namespace banco_mensagens {

inline QString cofreIndisponivel() {
    return QStringLiteral("cofre do sistema indisponível agora");
}

// The 32-byte secret kept under `nome` in `store`'s secret store, else in `arquivoReserva` (a file
// written 0600 only when the secret store cannot keep it). When none is kept, a new one is
// made and kept, unless `permitirNovo` is false (ChaveDasMensagensIlegivel then). Fails
// with cofreIndisponivel() when the secret store cannot be read and no file holds a secret.
// A secret found in the file is moved into the secret store once that can keep it.
QCoro::Task<QByteArray> segredo32DoAparelho(Store& store, QString nome, QString arquivoReserva,
                                            bool permitirNovo);
inline QCoro::Task<QByteArray> segredo32DoAparelho(Store& store, QString nome, QString arquivoReserva) {
    return segredo32DoAparelho(store, std::move(nome), std::move(arquivoReserva), true);
}

} // namespace banco_mensagens

class BancoMensagens {
public:
    using Conferir = std::function<void()>;
    using Contas = QSet<QString>;
    // A search hit: the conversation and, for a message hit, the message.
    using Achado = std::pair<ConversaMsg, std::optional<MensagemMsg>>;

    static constexpr int kLimiteDesde = 600;
    static constexpr int kLimiteBusca = 6000;
    static constexpr int kTentativasDeStatus = 8;

    // ---- Files and opening (banco_mensagens.cpp)

    // The open store of the account, opening it when needed; callers asking at once share
    // one opening.
    static QCoro::Task<std::shared_ptr<BancoMensagens>> de(Store& store, QString conta);
    // The open store (or none), without opening anything.
    static std::shared_ptr<BancoMensagens> aberto();
    // Empties the open-store slot, then closes that store's database.
    static QCoro::Task<> fechar();
    // "lumora-mensagens|" + account, SHA-256, first 24 lower-case hex digits.
    static QString nomeDeParaTeste(const QString& conta);
    // The folder of the stores: "mensagens" in Application Support (or the test's folder).
    static QString pasta();
    // Test-only: the stores live in `pasta` instead (none restores the default).
    static void definirPastaParaTeste(std::optional<QString> pasta);

    const QString& conta() const { return _conta; }
    db_desktop::Conexao& conexao() { return _db; }

    // Deletes every row of the channel account from the four tables, in one transaction, then
    // the account's cached media (midia_mensagens).
    QCoro::Task<> apagarConta(QString contaId);
    // The key the media cache seals its files with: derived from the store's own, so the media
    // open only where the store does.
    QByteArray chaveDaMidia() const;
    QCoro::Task<QSet<QString>> contasGuardadas();

    QString selaParaTeste(const QString& texto) const;

    // ---- Reads (banco_mensagens_leitura.cpp)

    QCoro::Task<std::optional<ConversaMsg>> conversa(QString contaId, QString conversaId);
    QCoro::Task<std::optional<MensagemMsg>> mensagem(QString contaId, QString id);
    // (Defaults live in these plain wrappers: see core/base/gcc12.h.)
    QCoro::Task<std::vector<ConversaMsg>> conversas(Contas contas, bool somenteNaoLidas = false) {
        return _conversas(std::move(contas), somenteNaoLidas);
    }
    // The newest `limite` messages, oldest first; with `antes`, only those older than the message
    // `antesId` of that second (one page's oldest) or, without an id, older than the second.
    QCoro::Task<std::vector<MensagemMsg>> mensagens(QString contaId, QString conversaId, int limite,
                                                    qint64 antes = 0, QString antesId = {}) {
        return _mensagens(std::move(contaId), std::move(conversaId), limite, antes, std::move(antesId));
    }
    QCoro::Task<std::vector<MensagemMsg>> desde(qint64 ts, Contas contas);
    QCoro::Task<std::vector<Achado>> buscar(QString consulta, Contas contas, int limite = 40) {
        return _buscar(std::move(consulta), std::move(contas), limite);
    }
    QCoro::Task<std::vector<Json>> aprendizadosPropostos(Contas contas);
    QCoro::Task<bool> siteExcluida(QString contaId, QString conversaId);

    // ---- Writes (banco_mensagens_escrita.cpp)

    static bool ehEnvioChatwoot(const QString& contaId, const QString& id);

    QCoro::Task<bool> gravarMensagem(MensagemMsg m, QString eu, Conferir conferir = {},
                                     bool contarNaoLida = true, QString nomePerfil = {}) {
        return _gravarMensagem(std::move(m), std::move(eu), std::move(conferir), contarNaoLida,
                               std::move(nomePerfil));
    }
    QCoro::Task<> gravarConversaParaTeste(ConversaMsg c, Conferir conferir);
    QCoro::Task<> gravarConversaParaTeste(ConversaMsg c) {
        return gravarConversaParaTeste(std::move(c), Conferir());
    }
    // Many at once, in one transaction (a case that needs thousands of conversations).
    QCoro::Task<> gravarConversasParaTeste(QList<ConversaMsg> conversas, Conferir conferir = {});
    QCoro::Task<> atualizarEstado(Json evento);
    QCoro::Task<> aplicarEstadoSite(Json evento);
    QCoro::Task<> atualizarStatus(QString contaId, QString id, QString status, QString erro,
                                  Conferir conferir = {}) {
        return _atualizarStatus(std::move(contaId), std::move(id), std::move(status), std::move(erro),
                                std::move(conferir));
    }
    QCoro::Task<std::optional<MensagemMsg>> atualizarEstadoEnvioChatwoot(QString contaId, QString id,
                                                                         QString status, QString erro,
                                                                         Conferir conferir = {}) {
        return _atualizarEstadoEnvioChatwoot(std::move(contaId), std::move(id), std::move(status),
                                             std::move(erro), std::move(conferir));
    }
    QCoro::Task<> reagir(QString contaId, QString id, QString emoji, bool minha, Conferir conferir = {}) {
        return _reagir(std::move(contaId), std::move(id), std::move(emoji), minha, std::move(conferir));
    }
    QCoro::Task<> zerarNaoLidas(QString contaId, QString conversaId);
    QCoro::Task<> marcarNaoLida(QString contaId, QString conversaId);
    // Pins a visible, non-internal message of the conversation on this device only (an empty id
    // unpins); any other message fails with "Mensagem indisponível para fixar.".
    QCoro::Task<> fixarLocal(QString contaId, QString conversaId, QString mensagemId, Conferir conferir);
    // Marks a stored conversation followed (its sealed metadata only), in one transaction; a
    // conversation without a row, or a website chat deleted on the server, is left alone.
    QCoro::Task<> acompanhar(QString contaId, QString conversaId, Conferir conferir);
    QCoro::Task<> nomeDaAgenda(QString contaId, QString conversaId, QString nome);
    QCoro::Task<> guardarRascunho(QString contaId, QString conversaId, QString texto,
                                  std::optional<QString> textoEsperado = std::nullopt,
                                  Conferir conferir = {}) {
        return _guardarRascunho(std::move(contaId), std::move(conversaId), std::move(texto),
                                std::move(textoEsperado), std::move(conferir));
    }
    QCoro::Task<> guardarSugestaoIa(QString contaId, QString conversaId, std::optional<Json> sugestao,
                                    Conferir conferir = {}) {
        return _guardarSugestaoIa(std::move(contaId), std::move(conversaId), std::move(sugestao),
                                  std::move(conferir));
    }
    QCoro::Task<> atualizarPerfilVisitante(Json evento);
    QCoro::Task<> janelaDoServidor(QString contaId, QString conversaId, qint64 ts);
    QCoro::Task<ConversaMsg> abrirConversa(QString contaId, QString conversaId);
    QCoro::Task<> guardarAprendizadoProposto(Json evento);
    QCoro::Task<> apagarAprendizadoProposto(QString id);

    BancoMensagens(db_desktop::Conexao db, QByteArray chave, QString conta)
        : _db(std::move(db)), _chave(std::move(chave)), _conta(std::move(conta)) {}

private:
    static QCoro::Task<std::shared_ptr<BancoMensagens>> _abrir(Store& store, QString conta);
    // The record of a row, its other reads made through `ops` (inside a transaction, its own);
    // `meta` is the row's metadata when the caller already opened it.
    QCoro::Task<ConversaMsg> _conversaDe(db_desktop::Operacoes& ops, Linha linha, std::optional<Json> meta);
    QCoro::Task<ConversaMsg> _conversaDe(Linha linha) {
        return _conversaDe(_db, std::move(linha), std::nullopt);
    }
    QCoro::Task<std::optional<ConversaMsg>> _conversa(db_desktop::Operacoes& ops, QString contaId,
                                                      QString conversaId);
    // Reads the conversation's record (a new one when it has no row) and stores what `mudar` made
    // of it, both inside one transaction: no other write of the store comes between, so none is
    // undone by a record read before it. `mudar` answers false to leave the row as it was; without
    // `criar`, a conversation with no row is left alone.
    using Mudanca = std::function<bool(ConversaMsg&)>;
    QCoro::Task<> _mudarConversa(QString contaId, QString conversaId, Mudanca mudar, Conferir conferir,
                                 bool criar = true);
    QCoro::Task<std::vector<ConversaMsg>> _conversas(Contas contas, bool somenteNaoLidas);
    QCoro::Task<std::vector<MensagemMsg>> _mensagens(QString contaId, QString conversaId, int limite,
                                                     qint64 antes, QString antesId);
    QCoro::Task<std::vector<Achado>> _buscar(QString consulta, Contas contas, int limite);
    QCoro::Task<bool> _gravarMensagem(MensagemMsg m, QString eu, Conferir conferir, bool contarNaoLida,
                                      QString nomePerfil);
    QCoro::Task<> _atualizarStatus(QString contaId, QString id, QString status, QString erro,
                                   Conferir conferir);
    QCoro::Task<std::optional<MensagemMsg>> _atualizarEstadoEnvioChatwoot(QString contaId, QString id,
                                                                          QString status, QString erro,
                                                                          Conferir conferir);
    QCoro::Task<> _reagir(QString contaId, QString id, QString emoji, bool minha, Conferir conferir);
    QCoro::Task<> _guardarRascunho(QString contaId, QString conversaId, QString texto,
                                   std::optional<QString> textoEsperado, Conferir conferir);
    QCoro::Task<> _guardarSugestaoIa(QString contaId, QString conversaId, std::optional<Json> sugestao,
                                     Conferir conferir);
    Linha _linhaDaConversa(const ConversaMsg& c) const;

    db_desktop::Conexao _db;
    QByteArray _chave;
    QString _conta;
    QHash<QString, QString> _origens; // conversation key -> site origin found in its notes

    // The plaintext, empty when the value does not open (or is not base64url).
    QString _abre(const QString& selado) const;
    QCoro::Task<ConversaMsg> _conversaOuNova(db_desktop::Operacoes& ops, QString contaId, QString conversaId);
    static QCoro::Task<bool> _siteExcluida(db_desktop::Operacoes& ops, QString contaId, QString conversaId);
    MensagemMsg _mensagemDe(const Linha& linha) const;

    // The rows as messages, in their order, opened on a worker thread.
    QCoro::Task<std::vector<MensagemMsg>> _mensagensDe(db_desktop::Linhas linhas) const;

    // An object parsed from a sealed column; the empty object for anything else.
    Json _objetoSelado(const QVariant& selado) const;

    // The merged metadata of a conversation row, sealed, inside the caller's transaction.
    QCoro::Task<QString> _metaComPerfil(db_desktop::Operacoes& ops, QString contaId, QString conversaId,
                                        Json meta);
};
