#pragma once

// Connects Facebook Pages to the inbox as Messenger and Instagram accounts, and disconnects a
// Meta account. The person gives consent on Meta's pages in the system browser; the account
// server does Meta's side and the app starts the attempt, waits for the server, lets the
// person choose pages and channels, and reloads the inbox's accounts. The attempt's "state"
// lives only for one run; nothing is stored on the device.

#include "core/base/json.h"
#include "mensagens/mensagens_api.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

namespace relogio {
class Temporizador;
}
class QLabel;

class ConectarMeta {
public:
    ConectarMeta() = delete;
    // The wait dialog polls the server this often, and gives up on failures after 15 minutes.
    static constexpr qint64 intervalo = 2'000;
    static constexpr qint64 kLimiteDasFalhasMs = 900'000;
    static constexpr qint64 kPrazoDaConexaoMs = 60'000;

    // The whole connection from the screen `contexto` (notices go there): true when at least
    // one channel account was created. Server failures become notices, never exceptions.
    static QCoro::Task<bool> conectar(QWidget* contexto);
    // DELETE "/meta/conta/<id>"; true on success, false after a notice.
    static QCoro::Task<bool> desconectar(QWidget* contexto, QString contaId);
    // Opens an https address in the system browser; anything else is refused, since the
    // desktop's opener would start a local handler for a file or a custom scheme.
    static bool _abrir(const QString& url);
};

namespace conectar_meta {
// The page's picture address when it is a well-formed https address; empty otherwise.
QUrl fotoDaPagina(const Json& pagina);
} // namespace conectar_meta

// The wait: polls GET "/meta/estado" every interval, never two at once, until a final status,
// a failure past 15 minutes or one that says "expirou", or "Cancelar".
namespace conectar_meta {

class EsperandoMeta : public QWidget {
    Q_OBJECT
public:
    EsperandoMeta(SessaoDeMensagens sessao, QString state, QString codigo, QWidget* pai = nullptr);
    bool confirmando() const { return _confirmar; }
    bool ocupado() const { return _ocupado; }

Q_SIGNALS:
    // The final answer (a status other than "pending" and "confirmar", or the failure made
    // into {"status": "error", "error": text}); none when cancelled.
    void terminou(Json resposta);
    void cancelado();

private:
    QCoro::Task<> _consultar();
    void _parar();

    SessaoDeMensagens _sessao;
    QString _state;
    relogio::Temporizador* _relogio = nullptr;
    qint64 _inicioMs = 0;
    bool _ocupado = false;
    bool _confirmar = false;
    bool _fim = false;
    QLabel* _instrucao = nullptr;
};

// The choice of pages and channels over a GET "/meta/estado" answer.
class EstadoDaEscolhaMeta {
public:
    explicit EstadoDaEscolhaMeta(const Json& resposta);
    const QList<Json>& paginas() const { return _paginas; }
    static bool bloqueada(const Json& pagina);
    static bool jaConectada(const Json& pagina, const QString& canal);
    // Ticked: already connected or ticked by the person.
    bool opcao(const Json& pagina, const QString& canal) const;
    bool mutavel(const Json& pagina, const QString& canal) const;
    void marcar(const Json& pagina, const QString& canal, bool sim);
    // One choice per page with a channel ticked, in the order pages were first ticked.
    Json escolhas() const;

private:
    QList<Json> _paginas;
    QList<QPair<QString, QSet<QString>>> _escolhidas;
};

class EscolherPaginasMeta : public QWidget {
    Q_OBJECT
public:
    explicit EscolherPaginasMeta(const Json& resposta, QWidget* pai = nullptr);
    const EstadoDaEscolhaMeta& estado() const { return _estado; }

Q_SIGNALS:
    void escolheu(Json escolhas);
    void cancelado();

private:
    void _atualizar();
    EstadoDaEscolhaMeta _estado;
    QWidget* _conectar = nullptr;
};

} // namespace conectar_meta
