/*
 * Asks the person whether to accept an SSH server's key and returns the answer to a waiting
 * coroutine. `perguntarIdentidade` opens the dialog, suspends until its `finished` signal and
 * turns the result into a bool. The constructor builds either a first-contact or a
 * changed-identity version from the same layout, with one flag choosing the texts, colours, rows
 * and button styles. In both, the refusal is the default answer, and closing the window counts as
 * refusing.
 */
#include "ui/identidade_servidor/identidade_servidor.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace identidade_servidor {

namespace {

// One row: the label in a narrow muted column, the value as selectable monospace text in
// `cor`, and, when asked, a copy button that puts the value on the clipboard.
QWidget* linha(const QString& nome, const QString& rotulo, const QString& valor, const QColor& cor, bool copiar) {
    // The row is created without a parent; the layout it is added to gives it one. Each row's
    // value and copy button carry the same object names, so they are told apart by the row's own
    // name.
    const tema::Cores& cores = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(nome);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(tema::espaco::p);
    auto* r = componentes::textoSimples(rotulo, tema::Papel::legenda, cores.naSuperficieVariante);
    // The fixed width makes the values of separate rows line up, as each row has a layout of its
    // own.
    r->setFixedWidth(96);
    r->setWordWrap(true);
    h->addWidget(r, 0, Qt::AlignVCenter);
    auto* v = componentes::textoSimples(valor, 12, cor, false, tema::familiaMonoespacada());
    v->setObjectName(u"valor"_s);
    v->setWordWrap(true);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    h->addWidget(v, 1);
    if (copiar) {
        auto* b = componentes::botaoDeIcone(u"copiar"_s, idioma::t(u"Copiar"_s));
        b->setObjectName(u"copiar"_s);
        // The lambda holds its own copy of the value, as `valor` is a reference that ends with
        // this call. The button is the context object, so the connection ends with it.
        QObject::connect(b, &QToolButton::clicked, b, [valor] { QGuiApplication::clipboard()->setText(valor); });
        h->addWidget(b, 0, Qt::AlignVCenter);
    }
    return w;
}

} // namespace

DialogoDeIdentidade::DialogoDeIdentidade(const DesafioDeIdentidade& d, QWidget* pai) : QDialog(pai) {
    const tema::Cores& cores = tema::atual().cores();
    // Only `trocado` selects the warning version; every other recognition result gets the
    // first-contact texts.
    const bool trocado = d.reconhecimento == Reconhecimento::trocado;
    setObjectName(u"identidade-do-servidor"_s);
    setModal(true);
    const QString titulo = trocado ? idioma::t(u"A identidade deste servidor mudou"_s)
                                   : idioma::t(u"Primeira vez neste servidor"_s);
    setWindowTitle(titulo);
    // Wide enough for a whole SHA-256 fingerprint on one line beside its label.
    setMinimumWidth(520);
    setMaximumWidth(640);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);

    // The content scrolls when the window is lower than it.
    auto* rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    // A fingerprint cannot wrap: on a narrow window it scrolls rather than being cut.
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* corpo = new QWidget;
    auto* coluna = new QVBoxLayout(corpo);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::m);
    coluna->setSpacing(tema::espaco::m);

    auto* topo = new QHBoxLayout;
    topo->setSpacing(tema::espaco::m);
    auto* icone = componentes::iconeFixo(trocado ? u"escudoAlerta"_s : u"escudo"_s,
                                         trocado ? cores.erro : cores.primaria, 32);
    icone->setObjectName(u"icone"_s);
    topo->addWidget(icone, 0, Qt::AlignTop);
    auto* rotuloDoTitulo = componentes::rotulo(titulo, "tituloDeDialogo");
    rotuloDoTitulo->setObjectName(u"titulo"_s);
    rotuloDoTitulo->setWordWrap(true);
    topo->addWidget(rotuloDoTitulo, 1);
    coluna->addLayout(topo);

    auto* texto = componentes::rotulo(
        trocado ? idioma::t(u"Ou ele foi reinstalado, ou tem alguém no meio do caminho se passando por ele. Se você "
                            u"não reinstalou este servidor agora, não conecte: a senha que você digitar vai para quem "
                            u"estiver do outro lado."_s)
                : idioma::t(u"Guardo a impressão digital dele agora e confiro nas próximas vezes. Se um dia ela "
                            u"mudar, eu aviso."_s),
        "secundario");
    texto->setObjectName(u"texto"_s);
    texto->setWordWrap(true);
    coluna->addWidget(texto);

    coluna->addWidget(linha(u"linha-servidor"_s, idioma::t(u"Servidor"_s), d.host + u':' + QString::number(d.porta),
                            cores.naSuperficie, false));
    coluna->addWidget(linha(u"linha-tipo"_s, idioma::t(u"Tipo de chave"_s), d.tipo, cores.naSuperficie, false));
    // The old fingerprint is optional even for a changed identity; without it, only the presented
    // one is shown, still in the error colour.
    if (trocado && d.guardada)
        coluna->addWidget(linha(u"linha-era"_s, idioma::t(u"Era"_s), *d.guardada, cores.naSuperficieVariante, true));
    coluna->addWidget(linha(u"linha-impressao"_s,
                            trocado ? idioma::t(u"Agora é"_s) : idioma::t(u"Impressão digital"_s), d.impressao,
                            trocado ? cores.erro : cores.naSuperficie, true));

    // The server's own key file of the presented type.
    QString arquivo = u"ed25519"_s;
    if (d.tipo.startsWith(u"ecdsa"_s)) arquivo = u"ecdsa"_s;
    else if (d.tipo.startsWith(u"rsa"_s) || d.tipo == u"ssh-rsa"_s) arquivo = u"rsa"_s;
    auto* ajuda = componentes::textoSimples(idioma::t(u"Para conferir, rode no servidor: "_s) +
                                                u"ssh-keygen -lf /etc/ssh/ssh_host_"_s + arquivo + u"_key.pub"_s,
                                            tema::tamanhoDe(tema::Papel::legenda), cores.naSuperficieVariante, false,
                                            tema::familiaMonoespacada());
    ajuda->setObjectName(u"ajuda"_s);
    ajuda->setWordWrap(true);
    ajuda->setTextInteractionFlags(Qt::TextSelectableByMouse);
    coluna->addWidget(ajuda);
    coluna->addStretch();
    rolagem->setWidget(corpo);
    // The scroll area takes all the spare height while the buttons sit outside it, so the answers
    // stay in sight however long the content is.
    fora->addWidget(rolagem, 1);

    auto* botoes = new QHBoxLayout;
    botoes->setContentsMargins(tema::espaco::gg, 0, tema::espaco::gg, tema::espaco::g);
    botoes->setSpacing(tema::espaco::p);
    botoes->addStretch();
    _recusar = componentes::botao(trocado ? idioma::t(u"Não conectar"_s) : idioma::t(u"Cancelar"_s));
    _recusar->setObjectName(u"recusar"_s);
    // Only a first contact gets the filled style for accepting. For a changed identity the button
    // is plain with red text, so it does not look like the suggested choice.
    _confiar = componentes::botao(trocado ? idioma::t(u"Eu reinstalei, confio"_s) : idioma::t(u"Conectar e lembrar"_s),
                                  trocado ? nullptr : "preenchido");
    _confiar->setObjectName(u"confiar"_s);
    if (trocado) _confiar->setStyleSheet(u"QPushButton { color: %1; }"_s.arg(cores.erro.name()));
    botoes->addWidget(_recusar);
    botoes->addWidget(_confiar);
    fora->addLayout(botoes);
    // Both buttons end the dialog through QDialog's own slots, which emit `finished` with the
    // result that `perguntarIdentidade` awaits.
    connect(_recusar, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confiar, &QPushButton::clicked, this, &QDialog::accept);
    // A stray Enter never trusts a key.
    _recusar->setDefault(true);
    // Space presses whichever button has the focus, so the focus has to start on the refusal as
    // well as the default.
    _recusar->setFocus();

    // It opens tall enough for its whole content at its width (the wrapped texts, the
    // fingerprint and the check hint), within the screen; only a lower screen scrolls.
    constexpr int largura = 580;
    // The layout is activated before measuring so that its hints include the rows just added.
    coluna->activate();
    // Wrapped labels need more height when narrower, so the height is asked for at the opening
    // width of 580, which lies within the 520 to 640 limits set above.
    const int alturaDoCorpo =
        coluna->hasHeightForWidth() ? coluna->totalHeightForWidth(largura) : coluna->totalSizeHint().height();
    int altura = alturaDoCorpo + botoes->totalSizeHint().height() + fora->spacing();
    // The parent's screen is preferred, since the dialog will open over it. With 1000 px
    // available, the height is capped at 900 and the content scrolls.
    if (const QScreen* tela = pai ? pai->screen() : screen())
        altura = std::min(altura, tela->availableGeometry().height() * 9 / 10);
    resize(largura, altura);
}

// The parameters are taken by value because the coroutine outlives the caller's statement once it
// suspends; references could dangle by the time it resumes.
QCoro::Task<bool> perguntarIdentidade(QPointer<QWidget> janela, DesafioDeIdentidade desafio) {
    const bool trocado = desafio.reconhecimento == Reconhecimento::trocado;
    // This covers a window destroyed before the question could be asked, since the QPointer is
    // null by then.
    if (!janela) co_return !trocado;
    // Deleted only once its answer is read: deleted on close, it would take the answer with it.
    QPointer<DialogoDeIdentidade> dialogo = new DialogoDeIdentidade(desafio, janela->window());
    // `open` shows the dialog as window-modal and returns at once, unlike `exec`, so no nested
    // event loop runs while the coroutine waits.
    dialogo->open();
    const int resultado = co_await qCoro(dialogo.data(), &QDialog::finished);
    // The dialog belongs to the window and can be destroyed with it, hence the check before using
    // the pointer again.
    if (dialogo) dialogo->deleteLater();
    // Escape and the window's close button end in `reject`, so they give false just as the refusal
    // button does.
    co_return resultado == QDialog::Accepted;
}

} // namespace identidade_servidor
