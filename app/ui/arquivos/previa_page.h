#pragma once

// Where a preview file is tried out. In a browser: offered through "Abrir com", which gives
// the browser the file's loopback address on the preview server. In the application:
// `PreviaPage`, a page with a
// compact bar and an embedded web view (plataforma/visao_web) that runs the page's scripts.
// When this device has no embedded engine, or it cannot run here, or the page cannot be drawn,
// the page says so and offers the same page in a browser. The page reaches only its own server:
// a request elsewhere is refused and a band under the bar says so, with the way to a browser.

#include "core/app_state/servicos.h"
#include "core/documentos/previa.h"
#include "core/permissoes/permissoes.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <optional>

class QLabel;
class QStackedWidget;
class RotuloLimitado;
class VisaoWeb;

namespace previa_page {

// Offers a saved page file through "Abrir com" under `contexto` (every choice, the own
// preview included); answers whether something opened it.
QCoro::Task<bool> testarNoDestinoPadrao(QWidget* contexto, QString arquivo);

// The door of an opening the person asked for: unless the AI permissions deny `capacidade`,
// the use is noted in the permission history as "aberto por você" and it goes on; denied, the
// notice "<capability>: bloqueado em Ajustes → Permissões." and false. `regras` holds the
// permissions and their history.
QCoro::Task<bool> portaDireta(QWidget* contexto, Capacidade capacidade, QString descricao,
                              Permissoes& regras = servicos::permissoes());

// The application's own preview: after the door of the integrated browser lets it through
// (a blocked door gives its notice), a "file" address is served through the preview server
// ("O arquivo não existe ainda" when it cannot be), and `PreviaPage` opens on the nearest
// page stack with the address, `caminhoLocal` and `nome`. Answers whether the page opened.
// `previa`: what the previews read of this process (the projects that hold a file).
QCoro::Task<bool> testarUriNoLumora(QWidget* contexto, QUrl endereco, QString nome,
                                    std::optional<QString> caminhoLocal,
                                    AnfitriaoDaPrevia& previa = servicos::anfitriaoDaPrevia());

// A page in a chosen browser: without a preference, the "Abrir com" menu. With Chrome or
// Edge preferred: a missing file says "O arquivo não existe ainda: <name>"; the door of
// outside programs is passed; the preferred browser opens the address (a file through the
// preview server), else the default browser does, with "Chrome não encontrado; abri no
// navegador padrão." (or Edge); nothing opened says "Não consegui abrir o navegador.".
QCoro::Task<bool> testarUriNoNavegador(QWidget* contexto, QUrl endereco, std::optional<QString> caminhoLocal,
                                       bool preferirChrome, bool preferirEdge,
                                       AnfitriaoDaPrevia& previa = servicos::anfitriaoDaPrevia());
// The route of a default destination: the application's own preview, the menu for the
// default browser, or Edge or Chrome preferred.
QCoro::Task<bool> abrirNoDestino(QWidget* contexto, QUrl endereco, QString nome,
                                 std::optional<QString> caminhoLocal, DestinoPrevia destino,
                                 AnfitriaoDaPrevia& previa = servicos::anfitriaoDaPrevia());

} // namespace previa_page

class PreviaPage : public QWidget {
    Q_OBJECT
public:
    // `carregando` until the first load of the page ends (a progress ring), `pronta` with
    // the page shown, `erro` with the reason and the way out to a browser.
    enum class Estado { carregando, pronta, erro };

    // `endereco`: a loopback address of the preview server, an http or https address, or a
    // file address (`caminhoLocal`, when given, names the file), which is served through the
    // preview server. `nome` is shown as written (a file's name); empty shows "Prévia".
    PreviaPage(QUrl endereco, std::optional<QString> caminhoLocal, QString nome, QWidget* pai = nullptr,
               AnfitriaoDaPrevia& previa = servicos::anfitriaoDaPrevia());
    ~PreviaPage() override;

    Estado estado() const { return _estado; }
    QUrl endereco() const { return _endereco; }
    // The failure's own words (for the log and tests); the person reads the message.
    QString erro() const { return _erro; }
    // The embedded engine is not installed on this device.
    bool motorAusente() const { return _motorAusente; }
    QString titulo() const;
    // The view once made (null before and when the engine is missing).
    VisaoWeb* visao() const { return _visao; }
    // Why the engine cannot run on this device, when that is why the page did not open.
    QString impedimento() const { return _impedimento; }
    // The requests the page made outside its own server, refused, in order.
    const QList<QUrl>& bloqueados() const { return _bloqueados; }

Q_SIGNALS:
    void mudou();
    void fechou();

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    QCoro::Task<> _abrir();
    void _mostrarErro(const QString& erro);
    void _aoBloquear(const QUrl& endereco);
    // The "Abrir com" menu under `controle`, without this page in it.
    void _abrirFora(QWidget* controle);
    void _fechar();

    AnfitriaoDaPrevia& _previa;
    QUrl _endereco;
    std::optional<QString> _caminhoLocal;
    QString _nome;
    Estado _estado = Estado::carregando;
    QString _erro;
    bool _motorAusente = false;
    QString _impedimento;
    QList<QUrl> _bloqueados;
    QWidget* _bloqueio = nullptr;
    QLabel* _textoDoBloqueio = nullptr;
    QStackedWidget* _corpo = nullptr;
    VisaoWeb* _visao = nullptr;
    QLabel* _mensagemDoErro = nullptr;
    QWidget* _barra = nullptr;
    QWidget* _voltar = nullptr;
    bool _fechado = false;
};
