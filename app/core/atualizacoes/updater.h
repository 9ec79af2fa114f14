#pragma once

// Learning of new versions: a JSON manifest on the maker's download host, read at start,
// every 60 s and when the application comes back to the front. A newer version is
// announced once (also across restarts) by a desktop notice whose button opens the
// download page; this desktop downloads and installs nothing itself.

#include "core/atualizacoes/detalhes_lancamento.h"
#include "core/base/relogio.h"
#include "core/registros/objetos_do_processo.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

enum class UpdateFase { parado, checando, baixando, verificando, pronto, instalando, erro };

struct UpdateInfo {
    qint64 versionCode = 0;
    QString versionName;
    QString url;
    QString notas;
    QList<SecaoDetalhesLancamento> secoes;
    bool obrigatoria = false;

    // A field of the wrong type makes the whole manifest invalid (throws).
    static UpdateInfo fromJson(const Json& objeto);
};

class Notificacoes;

// What the self-update works with: the store that remembers the version already announced,
// the notices that announce one, and the local log that records whether the notice showed.
class AnfitriaoDaAtualizacao : public virtual StoreDoProcesso,
                               public virtual LogDoProcesso,
                               public virtual NotificacoesDoProcesso {};

class Updater : public QObject {
    Q_OBJECT
public:
    // The program's updater is the root's, made on the root's host
    // (core/app_state/raiz/objetos_das_integracoes.cpp) and handed down; the window root and
    // the screens take it from servicos.h.
    explicit Updater(AnfitriaoDaAtualizacao& anfitriao);

    // The access segment is public: anyone holding the app has it.
    static constexpr char16_t kSegmentoDeAcesso[] = u"5c0e9b7a3d1f8e4a6b2c0d9e7f1a3b5c8d6e4f2a0b9c7d5e";
    // "https://" + the download host + "/dl/" + segment + "/<platform>/update-<platform>.json".
    static QUrl enderecoPadraoDoManifesto();
    // The maker's download page for this platform.
    static QUrl paginaDeDownload();
    // The manifest read; another address (a mirror, a test host) can be set.
    QUrl enderecoDoManifesto() const { return _manifesto; }
    void definirEnderecoDoManifesto(QUrl url) { _manifesto = std::move(url); }
    // The running build's full version code.
    static qint64 codigoEmUso();

    UpdateFase fase() const { return _fase; }
    const std::optional<UpdateInfo>& info() const { return _info; }
    const std::optional<QString>& erro() const { return _erro; }
    bool dispensada() const { return _dispensada; }
    bool versaoNova() const { return _versaoNova; }
    const std::optional<QDateTime>& ultimaChecagem() const { return _ultimaChecagem; }
    bool instalacaoAdiada() const { return _instalacaoAdiada; }

    // True while work runs that an installation must not interrupt.
    std::function<bool()> trabalhoEmCurso;
    // Opens a page in the browser; answers whether it opened (installed by the desktop shell).
    std::function<bool(QUrl)> abrirNoNavegador;

    void vigiar();
    void pararDeVigiar();
    bool vigiando() const { return bool(_vigia); }
    // One check at a time; never fails.
    QCoro::Task<> verificarEBaixar();
    QCoro::Task<> abrirPaginaDaVersao();
    void dispensar();
    QCoro::Task<> instalar();
    bool bloqueadaPorTrabalho() const { return trabalhoEmCurso && trabalhoEmCurso(); }

Q_SIGNALS:
    void mudou();

private:
    QCoro::Task<UpdateInfo> _lerManifesto();
    void _definirFase(UpdateFase fase);

    AnfitriaoDaAtualizacao& _anfitriao;
    QUrl _manifesto;
    UpdateFase _fase = UpdateFase::parado;
    std::optional<UpdateInfo> _info;
    std::optional<QString> _erro;
    bool _dispensada = false;
    bool _versaoNova = false;
    std::optional<QDateTime> _ultimaChecagem;
    std::unique_ptr<relogio::Temporizador> _vigia;
    std::unique_ptr<relogio::Temporizador> _esperaOcioso;
    bool _instalacaoAdiada = false;

    // The notice of a newer version (awaited by tests; the check starts it detached).
    QCoro::Task<> _avisarVersaoNova(UpdateInfo info);
};
