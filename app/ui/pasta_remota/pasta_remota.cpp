/*
 * Lets a person browse the folders of an SSH server and answers the path picked.
 * escolherPastaRemota opens an SFTP channel first, then shows a NavegadorRemoto in a panel and
 * waits until that panel closes with a path or with nothing. In the browser, the first show and
 * each click on a row, refresh or back run ler, which lists one folder through the client. ler
 * leaves its result in _carregando, _erro, _aqui and _pastas, and _redesenhar picks the page to
 * show from those.
 */
#include "ui/pasta_remota/pasta_remota.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/ssh/canal_sftp.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace pasta_remota {

namespace {

// These indexes follow the order in which the constructor adds the pages to _corpo: spinner,
// failure, list. A page added between them shifts the numbers.
constexpr int kPaginaCarregando = 0;
constexpr int kPaginaErro = 1;
constexpr int kPaginaLista = 2;
// The role of a row's folder path.
constexpr int kPapelDoCaminho = Qt::UserRole + 1;

// Cuts the prefix only at the very start: "SftpStatusError: No such file" becomes "No such file",
// while the same words further in stay.
QString semPrefixo(QString texto) {
    const QString prefixo = u"SftpStatusError: "_s;
    if (texto.startsWith(prefixo)) texto = texto.mid(prefixo.size());
    return texto;
}

} // namespace

// The search ignores case and takes the English or the Portuguese word, so "SftpStatusError:
// Permission denied" gives the fixed sentence. Text left blank after the prefix is cut gets a
// general sentence, because _redesenhar reads an empty _erro as success.
QString textoDaFalha(const QString& falha) {
    const QString baixa = falha.toLower();
    if (baixa.contains(u"permission") || baixa.contains(u"permissão"))
        return idioma::t(u"Sem permissão para ver esta pasta."_s);
    const QString texto = semPrefixo(falha).trimmed();
    return texto.isEmpty() ? idioma::t(u"Não consegui abrir os arquivos:"_s) : texto;
}

// "/srv/dados/" loses its last slash, the remaining slash before "dados" is at 4, and the answer
// is "/srv".
QString acima(const QString& pasta) {
    if (pasta.isEmpty() || pasta == u"/") return u"/"_s;
    QString p = pasta;
    if (p.endsWith(u'/')) p.chop(1);
    const qsizetype barra = p.lastIndexOf(u'/');
    // The last slash is at 0 for "/srv" and at -1 for a name without any; both lead to the root
    // instead of an empty path.
    return barra > 0 ? p.left(barra) : u"/"_s;
}

// The root already ends in a slash, so "/" and "etc" give "/etc" and not "//etc".
QString juntar(const QString& pasta, const QString& nome) {
    if (pasta.endsWith(u'/')) return pasta + nome;
    return pasta + u'/' + nome;
}

// Builds the widgets once and draws them in the loading state, since _carregando starts true.
// Nothing is read from the server here; that waits for showEvent. An empty start becomes "/", so
// the path line and acima have a folder to work from.
NavegadorRemoto::NavegadorRemoto(std::shared_ptr<ClienteSsh> cliente, QString inicial, QString titulo,
                                 QWidget* pai)
    : QWidget(pai), _cliente(std::move(cliente)), _aqui(inicial.isEmpty() ? u"/"_s : inicial) {
    setObjectName(u"navegador-de-pasta-remota"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    coluna->setSpacing(tema::espaco::p);

    auto* cabeca = new QHBoxLayout;
    // The title names the server: plain text.
    auto* rotulo = componentes::textoSimples(titulo.isEmpty() ? idioma::t(u"Escolher pasta"_s) : titulo,
                                             tema::Papel::tituloDeDialogo, c.naSuperficie);
    rotulo->setObjectName(u"titulo"_s);
    rotulo->setWordWrap(true);
    cabeca->addWidget(rotulo, 1);
    _atualizar = componentes::botaoDeIcone(u"atualizar"_s, idioma::t(u"Atualizar"_s));
    _atualizar->setObjectName(u"atualizar"_s);
    connect(_atualizar, &QToolButton::clicked, this,
            [this] { assincrono::soltar(ler(_aqui), u"[pasta-remota] atualizar: "_s); });
    cabeca->addWidget(_atualizar);
    coluna->addLayout(cabeca);

    QFont mono(tema::familiaMonoespacada());
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    _caminho = new QLabel;
    _caminho->setObjectName(u"caminho"_s);
    _caminho->setTextFormat(Qt::PlainText);
    _caminho->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _caminho->setFont(mono);
    _caminho->setWordWrap(false);
    // With the width ignored, a long path is clipped instead of widening the panel; its tooltip
    // carries the full path.
    _caminho->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _caminho->setStyleSheet(u"QLabel { color: %1; background: %2; border-radius: 6px; padding: 6px 8px; }"_s.arg(
        tema::css(c.naSuperficieVariante), tema::css(c.containerMaisAlto)));
    coluna->addWidget(_caminho);

    _corpo = new QStackedWidget;
    auto* carregando = new QWidget;
    auto* cc = new QVBoxLayout(carregando);
    cc->addStretch(1);
    cc->addWidget(componentes::girador(28, 3), 0, Qt::AlignCenter);
    cc->addStretch(1);
    _corpo->addWidget(carregando);

    auto* falha = new QWidget;
    auto* cf = new QVBoxLayout(falha);
    cf->addStretch(1);
    _textoDoErro = componentes::textoSimples(QString(), tema::Papel::corpo, c.erro);
    _textoDoErro->setObjectName(u"erro"_s);
    _textoDoErro->setWordWrap(true);
    _textoDoErro->setAlignment(Qt::AlignCenter);
    cf->addWidget(_textoDoErro);
    _voltar = componentes::botao(idioma::t(u"Voltar"_s));
    _voltar->setObjectName(u"voltar"_s);
    // When the very first folder fails, _aqui is still that folder, so this tries its parent: a
    // refused start at "/srv/x" leads to "/srv".
    connect(_voltar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(ler(acima(_aqui)), u"[pasta-remota] voltar: "_s); });
    cf->addWidget(_voltar, 0, Qt::AlignCenter);
    cf->addStretch(1);
    _corpo->addWidget(falha);

    _lista = new QListWidget;
    _lista->setObjectName(u"pastas"_s);
    _lista->setFrameShape(QFrame::NoFrame);
    _lista->setIconSize(QSize(18, 18));
    _lista->setUniformItemSizes(true);
    _lista->setStyleSheet(u"QListWidget { background: transparent; color: %1; }"
                          u"QListWidget::item { padding: 6px 4px; border-radius: 6px; }"
                          u"QListWidget::item:hover, QListWidget::item:selected { background: %2; color: %1; }"_s.arg(
                              tema::css(c.naSuperficie), tema::css(c.hover)));
    // The path comes from the row's data and not from its text, so the ".." row and the folder
    // rows can share this handler.
    connect(_lista, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        assincrono::soltar(ler(item->data(kPapelDoCaminho).toString()), u"[pasta-remota] abrir: "_s);
    });
    _corpo->addWidget(_lista);
    coluna->addWidget(_corpo, 1);

    auto* rodape = new QHBoxLayout;
    _rodape = componentes::textoSimples(QString(), tema::Papel::legenda, c.naSuperficieVariante);
    _rodape->setObjectName(u"rodape"_s);
    rodape->addWidget(_rodape, 1);
    _cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    _cancelar->setObjectName(u"cancelar"_s);
    connect(_cancelar, &QPushButton::clicked, this, [this] { Q_EMIT escolheu(std::nullopt); });
    rodape->addWidget(_cancelar);
    _usar = componentes::botao(idioma::t(u"Usar esta pasta"_s), "preenchido");
    _usar->setObjectName(u"usar"_s);
    // Answers _aqui, the folder in the path line, even while another one is still loading.
    connect(_usar, &QPushButton::clicked, this, [this] { Q_EMIT escolheu(_aqui); });
    rodape->addWidget(_usar);
    coluna->addLayout(rodape);
    _redesenhar();
}

// A widget can be shown more than once; _lido limits the automatic read to the first time, so a
// later show keeps the folder already reached.
void NavegadorRemoto::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (_lido) return;
    _lido = true;
    assincrono::soltar(ler(_aqui), u"[pasta-remota] ler: "_s);
}

// The path is taken by value because the coroutine outlives the call, and callers pass temporaries
// such as acima(_aqui). The loading state is drawn before the wait: it hides the rows and the back
// button and disables refresh, so those controls cannot start a second read meanwhile.
QCoro::Task<> NavegadorRemoto::ler(QString pasta) {
    QPointer<NavegadorRemoto> eu = this;
    _carregando = true;
    _erro.clear();
    _redesenhar();
    std::optional<QString> falha;
    QStringList nomes;
    try {
        const QList<canal_sftp::ItemRemoto> itens = co_await canal_sftp::listar(_cliente, pasta);
        // The entry type sits in bits 12 to 15 of the mode: octal 040755 gives 4, a folder; 100644
        // gives 8, a file; 120777 gives 10, a symbolic link.
        for (const canal_sftp::ItemRemoto& i : itens) {
            // The way up is a row that _redesenhar adds itself, so the server's own "." and ".."
            // would only repeat it.
            if (i.nome == u"." || i.nome == u"..") continue;
            // Folders only: an entry without a mode, a file and a symbolic link stay out.
            if (!i.modo || ((*i.modo >> 12) & 15) != 4) continue;
            nomes << i.nome;
        }
        std::sort(nomes.begin(), nomes.end(),
                  [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    } catch (const ErroDeEstado& e) {
        // The handlers only note the text in a local; members wait for the check below, since the
        // widget may be gone by now.
        falha = e.mensagem();
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    // The panel can close during the listing and destroy this widget; touching a member before
    // this check would use freed memory.
    if (!eu) co_return;
    _carregando = false;
    if (!falha) {
        // Folder and names change together, because _redesenhar builds each row's path by joining
        // the two. A failure leaves both as they were.
        _aqui = pasta;
        _pastas = nomes;
    } else {
        _erro = textoDaFalha(*falha);
    }
    _redesenhar();
}

// Loading is tested before the error and the error before the list, so exactly one page is chosen.
void NavegadorRemoto::_redesenhar() {
    const tema::Cores& c = tema::atual().cores();
    _caminho->setText(_aqui);
    _caminho->setToolTip(componentes::dicaLiteral(_aqui));
    _atualizar->setEnabled(!_carregando);
    if (_carregando) {
        _corpo->setCurrentIndex(kPaginaCarregando);
        _rodape->clear();
        return;
    }
    if (!_erro.isEmpty()) {
        // The server's words: plain text.
        _textoDoErro->setText(_erro);
        _corpo->setCurrentIndex(kPaginaErro);
        _rodape->clear();
        return;
    }
    _lista->clear();
    QFont mono(tema::familiaMonoespacada());
    mono.setStyleHint(QFont::Monospace);
    // The root has nothing above it, so it gets no ".." row.
    if (_aqui != u"/") {
        auto* subir = new QListWidgetItem(recursos::iconeDaInterface(u"voltar"_s, c.naSuperficieVariante), u".."_s);
        subir->setFont(mono);
        subir->setData(kPapelDoCaminho, acima(_aqui));
        _lista->addItem(subir);
    }
    for (const QString& nome : _pastas) {
        // A list item shows its text as it is: names from the server are never markup.
        auto* item = new QListWidgetItem(recursos::iconeDaInterface(u"pasta"_s, c.primaria), nome);
        item->setData(kPapelDoCaminho, juntar(_aqui, nome));
        _lista->addItem(item);
    }
    _corpo->setCurrentIndex(kPaginaLista);
    // Counts _pastas and not the rows: three sub-folders under "/srv" make four rows but read as
    // 3.
    _rodape->setText(_pastas.isEmpty() ? idioma::t(u"Nenhuma subpasta aqui."_s)
                                       : QString::number(_pastas.size()) + u' ' + idioma::t(u"pastas"_s));
}

QCoro::Task<std::optional<QString>> escolherPastaRemota(QWidget* contexto, std::shared_ptr<ClienteSsh> cliente,
                                                        QString inicial, QString titulo) {
    QPointer<QWidget> ctx(contexto);
    std::shared_ptr<canal_sftp::CanalAberto> canal;
    QString falha;
    try {
        // Thrown inside the try so that a missing client ends in the same notice as a failed open.
        // The text goes out and back as UTF-8, which keeps its accents.
        if (!cliente) throw std::runtime_error(idioma::t(u"Sem conexão com o servidor."_s).toStdString());
        canal = co_await canal_sftp::abrirCanal(cliente);
    } catch (const ErroDeEstado& e) {
        falha = e.mensagem();
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    if (!falha.isEmpty() || !canal) {
        if (ctx && ctx->isVisible())
            AvisoNoTopo::avisarNoTopo(ctx, idioma::t(u"Não consegui abrir os arquivos:"_s) + u' ' + falha);
        co_return std::nullopt;
    }
    // The window may have closed or been hidden while the channel was opening. No panel will
    // follow to end it, so the channel is closed here before returning.
    if (!ctx || !ctx->isVisible()) {
        co_await canal_sftp::fecharCanal(canal);
        co_return std::nullopt;
    }
    std::function<QWidget*(largura::Painel&)> construir = [cliente, inicial,
                                                           titulo](largura::Painel& painel) -> QWidget* {
        auto* navegador = new NavegadorRemoto(cliente, inicial, titulo);
        QPointer<largura::Painel> p(&painel);
        // Cancel sends no path, which closes the panel without a value, as distinct from a chosen
        // one. The guarded pointer covers a signal that arrives after the panel is gone.
        QObject::connect(navegador, &NavegadorRemoto::escolheu, navegador, [p](std::optional<QString> pasta) {
            if (!p) return;
            p->fechar(pasta ? std::optional<QVariant>(QVariant(*pasta)) : std::nullopt);
        });
        return navegador;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 520;
    opcoes.altura = 560;
    auto aberto = largura::abrirPainel(ctx, std::move(construir), opcoes);
    const std::optional<QVariant> escolha = co_await std::move(aberto);
    // The channel closes on its own time; the answer does not wait for it.
    auto fechar = [](std::shared_ptr<canal_sftp::CanalAberto> c) -> QCoro::Task<> { co_await canal_sftp::fecharCanal(c); };
    // The channel is passed as a parameter, not captured: a coroutine keeps its parameters in its
    // own frame, while captures would die with the lambda when this function returns.
    assincrono::soltar(fechar(canal), u"[pasta-remota] fechar: "_s);
    if (!escolha || !escolha->isValid()) co_return std::nullopt;
    co_return escolha->toString();
}

} // namespace pasta_remota
