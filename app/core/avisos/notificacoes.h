#pragma once

// Every desktop notification of the system goes through here, its texts through the secret
// redactor: first as a photo notice (AvisosDesktop), else as a plain notification. One id
// holds at most one notification: a newer one with the same id replaces it. Generations per
// id and per account drop a notification that was overtaken while its picture was being
// prepared, and keep an old click from acting for another account.
//
// Ids: 4300 default; 4400..4899 task events of this device; 5000..8999 conversations;
// 7000..8023 team rooms. Every id derived from a text uses one stable hash (FNV-1a 32),
// so the same conversation keeps its id across runs.

#include "core/avisos/anfitriao_dos_avisos.h"
#include "core/avisos/avatar_do_aviso.h"
#include "core/avisos/avisos_desktop.h"
#include "core/base/json.h"
#include "core/registros/models_provedor.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace plataforma {
class AvisoSimples;
}

class Notificacoes {
public:
    // The program's notices are the root's, made on the root's host
    // (core/app_state/raiz/objetos_dos_avisos.cpp): the wings that post them reach them through
    // their host, the screens and the window root through servicos.h. Only a test's keep what
    // was asked (pedidosParaTeste).
    enum class Pedidos { esquecer, anotar };
    explicit Notificacoes(AnfitriaoDasNotificacoes& anfitriao, Pedidos pedidos = Pedidos::esquecer);

    static constexpr int idPadrao = 4300;

    // Never fails.
    QCoro::Task<> avisar(QString texto, QString titulo, int id = idPadrao,
                         std::optional<RemetenteDoAviso> remetente = std::nullopt,
                         std::function<void()> aoTocar = {});
    QCoro::Task<> limpar(int id);
    QCoro::Task<> limparDaConta();
    // True when the notification was shown.
    QCoro::Task<bool> avisarAtualizacao(std::function<void()> aoClicar, QString rotuloDoBotao,
                                        QString titulo);

    QCoro::Task<> iniciarServico(QString titulo);
    QCoro::Task<> pararServico();
    QCoro::Task<> tocarSom();
    QCoro::Task<> vibrar();

    // 5000..8999 for a conversation id (or "canal:" + account + "/" + conversation id).
    static int idDaConversa(const QString& texto);
    // 7000..8023 for a team room id.
    static int idDaSala(const QString& sala);
    // 4400..4899 for the key of a task event announced by this device.
    static int idDoEventoDeTarefa(const QString& chave);
    // FNV-1a 32 of the UTF-8 bytes.
    static quint32 hashEstavel(const QString& texto);

    // The default click action, the host's (shows and focuses the main window): a notice with a
    // click action of its own runs that instead.
    void tocarNoComputador() const { _anfitriao.tocarNoComputador(); }

    // The sender drawn on the notice of a finished AI answer, for its model and provider
    // profile (the host's; none: the product's sender).
    std::optional<RemetenteDoAviso> remetenteDaResposta(const QString& modelo,
                                                        const std::optional<ProviderProfile>& perfil) const {
        return _anfitriao.remetenteDaResposta(modelo, perfil);
    }

    // The product's sender, and the one used when the content is hidden.
    static RemetenteDoAviso remetenteDoProduto();
    static RemetenteDoAviso remetenteAnonimo();

    bool servicoIniciadoParaTeste() const { return _iniciado; }
    // Lets go of the notices it shows, closing none, and drops the ones still being prepared: a
    // click on one reaches nobody from then on, and nothing more is shown. For notices that leave
    // the root while work may still resume on them (the root's test remake keeps the old ones
    // alive, and a later case's notice may get the same id from the desktop).
    void soltar();

    // Test-only: what was asked, redacted, in order (kept only by a test's, see Pedidos).
    struct Pedido {
        QString metodo;
        QString titulo;
        QString texto;
        int id = 0;
        // The sender's name as asked ("" without one).
        QString remetente;
    };
    const QList<Pedido>& pedidosParaTeste() const { return _registro; }

    // The host's photo notices, and the senders' pictures drawn for them.
    AvisosDesktop& desktop() { return _desktop; }
    AvataresDosAvisos& avatares() { return _avatares; }

    ~Notificacoes();

private:
    QCoro::Task<> _avisar(QString texto, QString titulo, int id, std::optional<RemetenteDoAviso> remetente,
                          std::function<void()> aoTocar);
    std::function<void()> _acaoDoClique(std::function<void()> aoTocar) const;
    static QCoro::Task<> _destruir(std::shared_ptr<plataforma::AvisoSimples> aviso);
    QCoro::Task<> _enviar(const QString& metodo, Json argumentos = nullptr);

    AnfitriaoDasNotificacoes& _anfitriao;
    AvisosDesktop _desktop;
    AvataresDosAvisos _avatares;
    bool _iniciado = false;
    qint64 _geracaoDaConta = 0;
    QHash<int, qint64> _geracaoPorId;
    QHash<int, std::shared_ptr<plataforma::AvisoSimples>> _abertos;
    std::shared_ptr<plataforma::AvisoSimples> _atualizacao;
    const bool _registrar;
    QList<Pedido> _registro;
    void _anotar(Pedido p) {
        if (_registrar) _registro.append(std::move(p));
    }
};
