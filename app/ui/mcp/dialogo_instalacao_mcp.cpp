/*
 * Runs an installer coroutine behind a modal dialog and turns its progress and result into one of
 * three states. The constructor builds the widgets and calls iniciar(), which resets the state,
 * numbers the attempt and launches the coroutine without waiting for it. Progress and result both
 * pass a check of the alive flag and the attempt number before they change members. _pintar()
 * redraws the dialog from those members, so a state change shows only after a call to it.
 */
#include "ui/mcp/dialogo_instalacao_mcp.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The installer's step and failure texts, shown through the translation.
[[maybe_unused]] constexpr const char* kTextosDoInstalador[] = {
    TEXTO_TRADUZIVEL("Preparando instalação"),
    TEXTO_TRADUZIVEL("Conferindo o pacote revisado"),
    TEXTO_TRADUZIVEL("Baixando pacote"),
    TEXTO_TRADUZIVEL("Verificando integridade"),
    TEXTO_TRADUZIVEL("Instalando dependências"),
    TEXTO_TRADUZIVEL("O npm está montando o servidor numa pasta privada do Lumora."),
    TEXTO_TRADUZIVEL("Pacote instalado"),
    TEXTO_TRADUZIVEL("Em implementação"),
    TEXTO_TRADUZIVEL("Instale o Node.js 20 ou mais recente para usar este MCP."),
    TEXTO_TRADUZIVEL("O registry não devolveu um pacote verificável."),
    TEXTO_TRADUZIVEL("O pacote baixado não confere com o SHA-512 publicado."),
    TEXTO_TRADUZIVEL("O pacote baixado não confere com o SHA-256 revisado."),
    TEXTO_TRADUZIVEL("Node.js/npm não foi encontrado neste computador."),
    TEXTO_TRADUZIVEL("A instalação segura não encontrou o executável final."),
    TEXTO_TRADUZIVEL("Não foi possível carregar o catálogo MCP"),
};

} // namespace

DialogoInstalacaoMcp::DialogoInstalacaoMcp(ItemDaLojaMcp item, QString comando, Instalar instalar,
                                           QWidget* pai)
    : QDialog(pai), _item(std::move(item)), _comandoDoCatalogo(std::move(comando)),
      _instalar(std::move(instalar)) {
    setObjectName(u"dialogo-instalacao-mcp"_s);
    setModal(true);
    setFixedWidth(460);
    setWindowTitle(idioma::t(u"Instalar"_s) + u" "_s + _item.nome);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);

    auto* cabeca = new QHBoxLayout;
    cabeca->addWidget(componentes::iconeFixo(u"baixar"_s, tema::atual().cores().primaria, 22));
    _titulo = componentes::rotuloDeTexto(idioma::t(u"Instalar"_s) + u" "_s + _item.nome);
    _titulo->setFont(tema::atual().fonte(tema::Papel::tituloDeLista));
    _titulo->setWordWrap(true);
    cabeca->addWidget(_titulo, 1);
    coluna->addLayout(cabeca);

    _barra = new QProgressBar;
    _barra->setObjectName(u"barra"_s);
    _barra->setTextVisible(false);
    _barra->setFixedHeight(6);
    coluna->addWidget(_barra);

    _status = componentes::rotuloDeTexto();
    _status->setObjectName(u"status"_s);
    QFont negrito = _status->font();
    negrito.setBold(true);
    _status->setFont(negrito);
    _status->setWordWrap(true);
    coluna->addWidget(_status);

    _bytes = componentes::rotulo(QString(), "secundario");
    _bytes->setObjectName(u"bytes"_s);
    coluna->addWidget(_bytes);

    _detalhe = componentes::rotuloDeTexto();
    _detalhe->setObjectName(u"detalhe"_s);
    _detalhe->setWordWrap(true);
    coluna->addWidget(_detalhe);

    _aviso = componentes::rotulo(
        idioma::t(u"Não feche o Lumora. O servidor só será marcado como instalado depois de "
                  u"baixar, verificar e responder ao teste."_s),
        "secundario");
    _aviso->setObjectName(u"aviso"_s);
    _aviso->setWordWrap(true);
    coluna->addWidget(_aviso);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    _fechar = componentes::botao(idioma::t(u"Fechar"_s));
    _fechar->setObjectName(u"fechar"_s);
    _tentarDeNovo = componentes::botao(idioma::t(u"Tentar novamente"_s), "primario");
    _tentarDeNovo->setObjectName(u"tentar-de-novo"_s);
    _continuar = componentes::botao(idioma::t(u"Continuar e testar"_s), "primario");
    _continuar->setObjectName(u"continuar"_s);
    botoes->addWidget(_fechar);
    botoes->addWidget(_tentarDeNovo);
    botoes->addWidget(_continuar);
    coluna->addLayout(botoes);
    // The qualified call goes straight to the base class, past the override that refuses while
    // running; this button is visible only after a failure.
    connect(_fechar, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    connect(_tentarDeNovo, &QPushButton::clicked, this, &DialogoInstalacaoMcp::iniciar);
    connect(_continuar, &QPushButton::clicked, this, [this] { accept(); });
    // Must stay last: iniciar() paints at once, and _pintar() dereferences the bar, labels and
    // buttons created above.
    iniciar();
}

// The flag is held by shared pointer, so the copies in a running coroutine and its progress
// callback can still read it once the dialog's members are gone.
DialogoInstalacaoMcp::~DialogoInstalacaoMcp() {
    // Progress and the outcome that arrive after the dialog has gone are ignored.
    *_vivo = false;
}

// Also the retry button's slot. Raising _tentativa does not stop an earlier run; it only makes
// that run's late progress and result fail the comparison. The old command and error are cleared
// so that they cannot show up in the new attempt.
void DialogoInstalacaoMcp::iniciar() {
    _estado = Estado::rodando;
    _comando.reset();
    _erro.clear();
    _atual = ProgressoInstalacaoMcp{u"Preparando instalação"_s, {}, std::nullopt, 0, 0};
    const int tentativa = ++_tentativa;
    _pintar();
    // The callback below owns a share of the flag and tests it first, because reading _tentativa
    // needs a living dialog. It is a plain bool, so progress has to arrive on the dialog's own
    // thread.
    const std::shared_ptr<bool> vivo = _vivo;
    auto aoProgresso = [this, vivo, tentativa](const ProgressoInstalacaoMcp& p) {
        if (*vivo && tentativa == _tentativa) _progresso(p);
    };
    // The lambda captures nothing and takes what it needs as parameters: a coroutine copies its
    // parameters into its frame, while captures would die with the temporary lambda.
    assincrono::soltar(
        [](DialogoInstalacaoMcp* eu, std::shared_ptr<bool> vivo, int tentativa, Instalar instalar,
           ItemDaLojaMcp item, InstaladorMcpLocal::AoProgresso aoProgresso,
           QString comando) -> QCoro::Task<> {
            std::optional<QString> final;
            QString erro;
            try {
                auto tarefa = instalar(std::move(item), std::move(aoProgresso), std::move(comando));
                final = co_await std::move(tarefa);
            } catch (const ErroDoInstalador& e) {
                erro = e.mensagem();
            } catch (const std::exception& e) {
                erro = QString::fromUtf8(e.what());
            }
            // Nothing may be reached through eu before this test: the dialog can be destroyed
            // during the await, or a retry may already own the state.
            if (!*vivo || tentativa != eu->_tentativa) co_return;
            // Empty only when a catch ran; a normal return sets it, even to an empty string.
            if (final) {
                eu->_comando = *final;
                eu->_estado = Estado::pronto;
            } else {
                eu->_erro = erro;
                eu->_estado = Estado::falhou;
            }
            eu->_pintar();
        }(this, vivo, tentativa, _instalar, _item, aoProgresso, _comandoDoCatalogo),
        u"[mcp] "_s);
}

void DialogoInstalacaoMcp::reject() {
    // Escape and the window's close do nothing while the installation runs.
    if (_estado == Estado::rodando) return;
    QDialog::reject();
}

void DialogoInstalacaoMcp::_progresso(const ProgressoInstalacaoMcp& p) {
    _atual = p;
    _pintar();
}

QString DialogoInstalacaoMcp::tamanho(qint64 b) {
    // Dividing as double keeps the decimal: 1536 / 1024.0 gives "1.5 KB", while 1023 is still
    // written whole as "1023 B".
    if (b < 1024) return QString::number(b) + u" B"_s;
    if (b < 1'048'576) return QString::number(double(b) / 1024.0, 'f', 1) + u" KB"_s;
    return QString::number(double(b) / 1'048'576.0, 'f', 1) + u" MB"_s;
}

QString DialogoInstalacaoMcp::textoDoEstado() const {
    if (_estado == Estado::falhou) return idioma::t(u"A instalação não terminou"_s);
    if (_estado == Estado::pronto) return idioma::t(u"Pacote instalado"_s);
    return idioma::t(_atual.etapa);
}

// Installer details are shown as received, except the npm sentence, which must match letter for
// letter to be translated. After a failure the error takes their place.
QString DialogoInstalacaoMcp::textoDoDetalhe() const {
    if (_estado == Estado::falhou) return idioma::t(_erro);
    return _atual.detalhe == u"O npm está montando o servidor numa pasta privada do Lumora."
               ? idioma::t(_atual.detalhe)
               : _atual.detalhe;
}

// 524288 of 2097152 bytes gives "512.0 KB / 2.0 MB"; with a total of 0, only "512.0 KB". Before
// the first byte the text is empty, which makes _pintar() hide the line.
QString DialogoInstalacaoMcp::textoDosBytes() const {
    if (_atual.recebidos <= 0) return {};
    QString t = tamanho(_atual.recebidos);
    if (_atual.total > 0) t += u" / "_s + tamanho(_atual.total);
    return t;
}

void DialogoInstalacaoMcp::_pintar() {
    const tema::Tema& t = tema::atual();
    // Success fills the bar whatever fraction came last. Otherwise a known fraction is scaled to
    // thousandths, so 0.375 becomes 375.
    if (_estado == Estado::pronto) {
        _barra->setRange(0, 1000);
        _barra->setValue(1000);
    } else if (_atual.fracao) {
        _barra->setRange(0, 1000);
        _barra->setValue(int(*_atual.fracao * 1000));
    } else if (_estado == Estado::rodando) {
        _barra->setRange(0, 0); // indeterminate
    }
    const QColor cor = _estado == Estado::falhou ? t.cores().erro : t.cores().primaria;
    // The track colour is written as #AARRGGBB to keep its transparency. The sheet is set on every
    // paint because a failure turns both colours to the error colour and a retry turns them back.
    _barra->setStyleSheet(u"QProgressBar{border:none;border-radius:3px;background:%1;}"
                          "QProgressBar::chunk{border-radius:3px;background:%2;}"_s.arg(
                              componentes::comAlfa(cor, 0.18).name(QColor::HexArgb), cor.name()));
    _status->setText(textoDoEstado());
    const QString bytes = textoDosBytes();
    _bytes->setText(bytes);
    _bytes->setVisible(!bytes.isEmpty());
    const QString detalhe = textoDoDetalhe();
    _detalhe->setText(detalhe);
    _detalhe->setVisible(!detalhe.isEmpty());
    // The empty sheet removes the error colour that a failed attempt left on the label.
    _detalhe->setStyleSheet(
        _estado == Estado::falhou
            ? componentes::estiloDeTextoSimples(tema::tamanhoDe(tema::Papel::corpo), t.cores().erro)
            : QString());
    _aviso->setVisible(_estado == Estado::rodando);
    _tentarDeNovo->setVisible(_estado == Estado::falhou);
    _fechar->setVisible(_estado == Estado::falhou);
    _continuar->setVisible(_estado == Estado::pronto);
}

std::optional<QString> DialogoInstalacaoMcp::pedir(QWidget* pai, const ItemDaLojaMcp& item,
                                                   const QString& comando) {
    // Only the continue button accepts, and it is visible only in the finished state, so the
    // command is set by then. Leaving by Escape returns nothing, even after a finished install.
    DialogoInstalacaoMcp d(item, comando, &InstaladorMcpLocal::instalar, pai);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.comandoFinal();
}
