/*
 * Builds two panels for using a folder across devices on the same network: one searches for
 * devices, asks for a code and pairs, the other turns the folder server on and shows its code.
 * Both screens keep a busy flag and an error text, and after changing them rebuild their whole
 * body in `_redesenhar`. Their operations are coroutines that hold a `QPointer` to the screen,
 * because it can be closed during a wait. The two functions at the end put a screen in a panel,
 * start its first operation and wait for the panel to close.
 */
#include "ui/pasta_rede/pasta_rede_page.h"

#include "core/base/assincrono.h"
#include "core/pasta_rede/servidor_de_pasta.h"
#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/esvaziar.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/selo/selo.h"

#include <QApplication>
#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace pasta_rede_page {

namespace {

// Reads the literal as UTF-8, so that a key with accents reaches the translation unchanged.
QString t(const char* texto) {
    return idioma::t(QString::fromUtf8(texto));
}

// A box in the error colours with a text from outside (shown as it is).
QWidget* caixaDeErro(const QString& texto) {
    const tema::Cores& c = tema::atual().cores();
    auto* caixa = new QFrame;
    // The style sheet selects by this name, which keeps the background and the radius on the frame
    // and off the label inside it.
    caixa->setObjectName(u"caixa-de-erro"_s);
    caixa->setStyleSheet(u"#caixa-de-erro { background: %1; border-radius: 10px; }"_s.arg(tema::css(c.containerErro)));
    auto* l = new QVBoxLayout(caixa);
    l->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    QLabel* rotulo = componentes::textoSimples(texto, tema::Papel::corpo, c.naContainerErro);
    rotulo->setWordWrap(true);
    l->addWidget(rotulo);
    return caixa;
}

// Rethrows the stored exception to sort it by type, so `e` must not be null; the callers test it
// first. The particular types come before `std::exception`, and their order decides which text
// wins. The message of an `ErroDePasta` serves as a translation key, while `what()` is shown as it
// comes. An exception that none of the handlers takes leaves this function.
QString mensagemDe(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const ErroDePasta& erro) {
        return idioma::t(erro.mensagem());
    } catch (const ErroDePrazo& erro) {
        // The device's answer was late: the code for callers becomes its sentence.
        if (erro.mensagem() == u"pasta_response_timeout"_s) return idioma::t(u"O outro aparelho não respondeu a tempo."_s);
        return QString::fromUtf8(erro.what());
    } catch (const std::exception& erro) {
        return QString::fromUtf8(erro.what());
    }
    return {};
}


} // namespace

// Binds the search screen to the real network operations. The lambdas keep the addresses of
// `servidor` and `pastas`, so both must outlive the returned struct and its copies, including the
// one held by an open screen.
ServicosDaProcura ServicosDaProcura::doSistema(ServidorDePasta& servidor, PastasEmRede& pastas) {
    ServicosDaProcura s;
    s.procurar = [] { return ClienteDePasta::procurar(); };
    s.parear = [](QString codigo, QString endereco, int porta) {
        return ClienteDePasta::parear(std::move(codigo), std::move(endereco), porta);
    };
    // Asked when a search ends, not now, so a share started or stopped in the meantime is taken
    // into account.
    s.portaPropria = [servidor = &servidor] { return servidor->porta(); };
    s.enderecosProprios = [] { return QNetworkInterface::allAddresses(); };
    s.esquecerCliente = [pastas = &pastas](const QString& nome) { pastas->fechar(nome); };
    s.pedirCodigo = [](QWidget* contexto, AparelhoNaRede a) { return pasta_rede_page::pedirCodigo(contexto, std::move(a)); };
    return s;
}

// Answers the typed text when confirmed, and nothing when the dialog is cancelled or closed.
// Confirming an empty field answers an empty string, which is not the same as no answer: the
// caller goes on with it.
QCoro::Task<std::optional<QString>> pedirCodigo(QWidget* contexto, AparelhoNaRede aparelho) {
    QPointer<QDialog> dialogo = new QDialog(contexto ? contexto->window() : nullptr);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    dialogo->setObjectName(u"pedido-de-codigo"_s);
    dialogo->setWindowTitle(t("Código de") + u' ' + aparelho.aparelho);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(dialogo);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::m);
    coluna->setSpacing(tema::espaco::m);
    QLabel* titulo = componentes::textoSimples(t("Código de") + u' ' + aparelho.aparelho, tema::Papel::tituloDeDialogo,
                                               c.naSuperficie, true);
    titulo->setWordWrap(true);
    coluna->addWidget(titulo);
    QLabel* texto = componentes::textoSimples(t("Os seis dígitos que aparecem no outro aparelho."),
                                              tema::Papel::corpo, c.naSuperficieVariante);
    texto->setWordWrap(true);
    coluna->addWidget(texto);
    auto* campo = new QLineEdit;
    campo->setObjectName(u"campo-do-codigo"_s);
    campo->setMaxLength(6);
    campo->setInputMethodHints(Qt::ImhDigitsOnly);
    campo->setAlignment(Qt::AlignCenter);
    QFont fonte = campo->font();
    fonte.setPointSizeF(24);
    fonte.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    campo->setFont(fonte);
    coluna->addWidget(campo);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    QPushButton* cancelar = componentes::botao(t("Cancelar"));
    cancelar->setObjectName(u"cancelar"_s);
    QPushButton* abrir = componentes::botao(t("Abrir"), "preenchido");
    abrir->setObjectName(u"abrir"_s);
    abrir->setDefault(true);
    botoes->addWidget(cancelar);
    botoes->addWidget(abrir);
    coluna->addLayout(botoes);
    // Shared between the confirm handler, which lives in the dialog's connections, and this
    // coroutine, which reads it after the dialog has finished and may be gone. Neither can own it
    // alone.
    auto resultado = std::make_shared<std::optional<QString>>();
    QObject::connect(cancelar, &QPushButton::clicked, dialogo, &QDialog::reject);
    const auto confirmar = [resultado, campo, d = dialogo] {
        *resultado = campo->text();
        // The text is stored before this call: `accept()` emits `finished`, which wakes the
        // coroutine that reads the result.
        if (d) d->accept();
    };
    QObject::connect(abrir, &QPushButton::clicked, dialogo, confirmar);
    QObject::connect(campo, &QLineEdit::returnPressed, dialogo, confirmar);
    campo->setFocus();
    // `open()` returns at once and starts no nested event loop. The wait below is on `finished`,
    // which comes for accepting and rejecting alike.
    dialogo->open();
    QDialog* d = dialogo;
    co_await qCoro(d, &QDialog::finished);
    co_return *resultado;
}

// ---- The search screen

Procurando::Procurando(ServicosDaProcura servicos, QWidget* pai) : QWidget(pai), _servicos(std::move(servicos)) {
    setObjectName(u"procurando-aparelhos"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);
    auto* topo = new QHBoxLayout;
    QLabel* titulo =
        componentes::textoSimples(t("Pasta de outro aparelho meu"), tema::Papel::tituloDeDialogo, c.naSuperficie, true);
    titulo->setWordWrap(true);
    topo->addWidget(titulo, 1);
    _atualizar = componentes::botaoDeIcone(u"atualizar"_s, t("Procurar de novo"));
    _atualizar->setObjectName(u"procurar-de-novo"_s);
    topo->addWidget(_atualizar);
    coluna->addLayout(topo);
    QLabel* linha = componentes::textoSimples(t("No mesmo wi-fi. Os arquivos vão direto de um aparelho ao outro."),
                                              tema::Papel::corpo, c.naSuperficieVariante);
    linha->setWordWrap(true);
    coluna->addWidget(linha);
    _corpo = new QVBoxLayout;
    _corpo->setSpacing(tema::espaco::p);
    coluna->addLayout(_corpo, 1);
    // The button runs the same search as the opening of the panel, and the click does not wait for
    // it.
    connect(_atualizar, &QToolButton::clicked, this,
            [this] { assincrono::soltar(procurar(), u"[pasta-rede] procurar: "_s); });
    _redesenhar();
}

// Searches, drops this computer's own share from the answer and replaces the list. The busy state
// is set and drawn before the wait, which disables the refresh button, so it cannot start a second
// search meanwhile.
QCoro::Task<> Procurando::procurar() {
    QPointer<Procurando> eu = this;
    _ocupado = true;
    _erro.clear();
    _redesenhar();
    const QList<AparelhoNaRede> achados = co_await _servicos.procurar();
    // The panel may have been closed during the search; from here on members are touched, so a
    // vanished screen ends it.
    if (!eu) co_return;
    // Both of these services may be unset. Port 0 stands for no share of our own, and then every
    // device found is listed.
    const int propria = _servicos.portaPropria ? _servicos.portaPropria() : 0;
    const QList<QHostAddress> meus = _servicos.enderecosProprios ? _servicos.enderecosProprios() : QList<QHostAddress>{};
    QList<AparelhoNaRede> outros;
    for (const AparelhoNaRede& a : achados) {
        // This computer's own share: its port on one of its own addresses. Another device
        // that happens to use the same port is still listed.
        const bool meu = propria != 0 && a.porta == propria &&
                         std::any_of(meus.begin(), meus.end(), [&a](const QHostAddress& m) {
                             // The tolerant comparison lets an IPv4 address match its IPv4-mapped
                             // IPv6 form; a strict one would take them for different addresses and
                             // list this computer's own share.
                             return m.isEqual(QHostAddress(a.endereco), QHostAddress::TolerantConversion);
                         });
        if (!meu) outros << a;
    }
    _aparelhos = outros;
    _ocupado = false;
    _redesenhar();
}

// Asks for the code, pairs and announces the result as a `Projeto` through `pareado`. The device
// is taken by value because the coroutine outlasts the click, and the list it came from can be
// replaced during the waits.
QCoro::Task<> Procurando::entrar(AparelhoNaRede aparelho) {
    QPointer<Procurando> eu = this;
    const std::optional<QString> codigo = co_await _servicos.pedirCodigo(this, aparelho);
    // No code and a vanished screen both end here. Nothing has been changed yet, so after a cancel
    // the list is still as it was.
    if (!codigo || !eu) co_return;
    _ocupado = true;
    _erro.clear();
    _redesenhar();
    // Carries the failure out of the handler, so that the error is written only after checking
    // that the screen still exists.
    std::exception_ptr falha;
    PareamentoDePasta r;
    try {
        r = co_await _servicos.parear(*codigo, aparelho.endereco, aparelho.porta);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        if (!eu) co_return;
        // `_aparelhos` was not touched by the attempt, so the redraw shows the error above the
        // same rows and another try needs no new search.
        _ocupado = false;
        _erro = mensagemDe(falha);
        _redesenhar();
        co_return;
    }
    Projeto p;
    // The folder name given by the pairing wins over the announced one, which serves when the
    // first is empty: with "Fotos" announced and nothing from the pairing, the project is called
    // "Fotos".
    p.nome = r.pasta.isEmpty() ? aparelho.pasta : r.pasta;
    p.caminho = r.raiz;
    p.onde = u"rede"_s;
    p.host = aparelho.endereco;
    p.porta = aparelho.porta;
    p.dono = r.aparelho;
    // The key is read while the client is still open; the client itself is closed just below, and
    // only its key goes on in the project.
    p.ficha = r.cliente ? r.cliente->chave() : QString();
    p.impressao = QString::fromLatin1(r.impressao);
    // This and the next step come before the test of `eu`, so the pairing's client is closed, and
    // the one kept under this name forgotten, even when the screen went away meanwhile. Only the
    // signal is then left out.
    if (r.cliente) r.cliente->fechar();
    if (_servicos.esquecerCliente) _servicos.esquecerCliente(p.nome);
    if (!eu) co_return;
    // The busy flag stays set after a success: the spinner remains until whoever listens closes
    // the panel.
    Q_EMIT pareado(p);
}

// Draws one of three bodies: the spinner, the hint for an empty list, or the rows. An error box
// goes above them, but does not meet the spinner, since both operations clear the error when they
// become busy. The body is emptied each time, so a pointer to a widget in it must not be kept
// across a redraw.
void Procurando::_redesenhar() {
    const tema::Cores& c = tema::atual().cores();
    _atualizar->setEnabled(!_ocupado);
    componentes::esvaziar(_corpo);
    if (!_erro.isEmpty()) _corpo->addWidget(caixaDeErro(_erro));
    if (_ocupado) {
        auto* linha = new QHBoxLayout;
        linha->addStretch(1);
        QWidget* girando = componentes::girador(28, 3);
        girando->setObjectName(u"procurando"_s);
        linha->addWidget(girando);
        linha->addStretch(1);
        auto* caixa = new QWidget;
        caixa->setLayout(linha);
        _corpo->addWidget(caixa);
        _corpo->addStretch(1);
        return;
    }
    if (_aparelhos.isEmpty()) {
        // One part of stretch above and two below place the text above the middle: with 300 pixels
        // to spare, 100 go above and 200 below.
        _corpo->addStretch(1);
        QLabel* nenhum = componentes::textoSimples(t("Nenhum aparelho está compartilhando pasta agora."),
                                                   tema::Papel::corpo, c.naSuperficie, true);
        nenhum->setObjectName(u"nenhum-aparelho"_s);
        nenhum->setAlignment(Qt::AlignCenter);
        nenhum->setWordWrap(true);
        _corpo->addWidget(nenhum);
        _corpo->addSpacing(tema::espaco::m);
        QLabel* dica = componentes::textoSimples(
            t("No outro aparelho: abra a pasta, toque nos três pontos dela e escolha \"Abrir nos meus aparelhos\"."),
            tema::Papel::corpo, c.naSuperficieVariante);
        dica->setAlignment(Qt::AlignCenter);
        dica->setWordWrap(true);
        _corpo->addWidget(dica);
        _corpo->addStretch(2);
        return;
    }
    for (const AparelhoNaRede& a : std::as_const(_aparelhos)) {
        auto* linha = new QPushButton;
        // Address and port together tell apart two shares of the same device.
        linha->setObjectName(u"aparelho-"_s + a.endereco + u':' + QString::number(a.porta));
        linha->setFlat(true);
        linha->setCursor(Qt::PointingHandCursor);
        // A push button takes its size hint from its own text, empty here, and not from the layout
        // put inside it. Without a minimum height the two lines of text would be squeezed.
        linha->setMinimumHeight(56);
        linha->setStyleSheet(u"QPushButton { text-align: left; border-radius: 10px; padding: 0; background: %1; }"
                             u"QPushButton:hover { background: %2; }"_s.arg(tema::css(c.superficieVariante),
                                                                               tema::css(c.superficieVariante.darker(105))));
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
        h->setSpacing(tema::espaco::m);
        h->addWidget(componentes::iconeFixo(u"computador"_s, c.primaria, 24));
        auto* textos = new QVBoxLayout;
        textos->setSpacing(1);
        QLabel* nome = componentes::textoSimples(a.aparelho, tema::Papel::tituloDeLista, c.naSuperficie, true);
        // Lets the mouse through to the button underneath, so that pressing or hovering over the
        // text counts for the row.
        nome->setAttribute(Qt::WA_TransparentForMouseEvents);
        textos->addWidget(nome);
        const QString onde = a.pasta.isEmpty() ? a.endereco : a.pasta + u" · "_s + a.endereco;
        QLabel* detalhe = componentes::textoSimples(onde, tema::Papel::subtituloDeLista, c.naSuperficieVariante);
        detalhe->setAttribute(Qt::WA_TransparentForMouseEvents);
        textos->addWidget(detalhe);
        h->addLayout(textos, 1);
        QLabel* seta = componentes::iconeFixo(u"avancar"_s, c.naSuperficieVariante, 18);
        seta->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(seta);
        // `a` is copied into the handler: the loop's reference points into `_aparelhos`, which the
        // next search replaces.
        connect(linha, &QPushButton::clicked, this,
                [this, a] { assincrono::soltar(entrar(a), u"[pasta-rede] parear: "_s); });
        _corpo->addWidget(linha);
    }
    _corpo->addStretch(1);
}

// ---- The sharing panel

Compartilhando::Compartilhando(ServidorDePasta& servidor, QString pasta, QWidget* pai)
    : QWidget(pai), _servidor(servidor), _pasta(std::move(pasta)) {
    // `_servidor` is kept as a reference, so the server must outlive this screen. Closing the
    // screen by "Deixar ligado" leaves the server running.
    setObjectName(u"compartilhando-pasta"_s);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    _corpo = new QVBoxLayout;
    _corpo->setSpacing(tema::espaco::p);
    coluna->addLayout(_corpo, 1);
    // Redrawn on every start, stop and new code; stops listening when the panel goes.
    connect(&_servidor, &ServidorDePasta::mudou, this, [this] {
        // While `ligar` waits, the server's own signals are skipped: they would redraw a
        // half-started share, and `ligar` redraws once at its end.
        if (!_ocupado) _redesenhar();
    });
    _redesenhar();
}

// Starts the share and keeps a failure as text instead of letting it out. When the screen has gone
// during the wait, the result is dropped but the start is not undone.
QCoro::Task<> Compartilhando::ligar() {
    QPointer<Compartilhando> eu = this;
    _ocupado = true;
    _erro.clear();
    _redesenhar();
    std::exception_ptr falha;
    try {
        co_await _servidor.ligar(_pasta);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!eu) co_return;
    if (falha) _erro = mensagemDe(falha);
    _ocupado = false;
    _redesenhar();
}

// Shows one of four states: starting, failed, sharing, or nothing shared. The buttons at the
// bottom follow the same flags as the body, so a change to one condition has to be checked against
// both parts.
void Compartilhando::_redesenhar() {
    const tema::Cores& c = tema::atual().cores();
    componentes::esvaziar(_corpo);
    auto* topo = new QWidget;
    auto* cabeca = new QHBoxLayout(topo);
    cabeca->setContentsMargins(0, 0, 0, 0);
    cabeca->setSpacing(tema::espaco::p);
    cabeca->addWidget(componentes::iconeFixo(u"computador"_s, c.primaria, 22), 0, Qt::AlignTop);
    QLabel* titulo = componentes::textoSimples(t("Abrir esta pasta nos meus aparelhos"), tema::Papel::tituloDeDialogo,
                                               c.naSuperficie, true);
    titulo->setWordWrap(true);
    cabeca->addWidget(titulo, 1);
    _corpo->addWidget(topo);
    // `cleanPath` drops a trailing slash, which would otherwise leave an empty file name:
    // "/dados/fotos/" becomes "/dados/fotos" and shows "fotos".
    QLabel* nome = componentes::textoSimples(QFileInfo(QDir::cleanPath(_pasta)).fileName(), tema::Papel::corpo,
                                             c.naSuperficieVariante);
    nome->setObjectName(u"nome-da-pasta"_s);
    _corpo->addWidget(nome);
    // The server's code tells whether a share is on. A failed start counts as off even if the
    // server still has a code, because the error is tested too.
    const bool ligado = !_ocupado && _erro.isEmpty() && !_servidor.codigo().isEmpty();
    if (_ocupado) {
        auto* linha = new QHBoxLayout;
        linha->addStretch(1);
        linha->addWidget(componentes::girador(28, 3));
        linha->addStretch(1);
        auto* caixa = new QWidget;
        caixa->setLayout(linha);
        _corpo->addStretch(1);
        _corpo->addWidget(caixa);
        _corpo->addStretch(1);
    } else if (!_erro.isEmpty()) {
        _corpo->addSpacing(tema::espaco::m);
        _corpo->addWidget(caixaDeErro(_erro));
        _corpo->addStretch(1);
    } else if (ligado) {
        _corpo->addSpacing(tema::espaco::m);
        QLabel* digite = componentes::textoSimples(t("No outro aparelho, digite"), tema::Papel::corpo, c.naSuperficie);
        digite->setAlignment(Qt::AlignCenter);
        _corpo->addWidget(digite);
        QLabel* codigo = componentes::textoSimples(_servidor.codigo(), 40, c.primaria, true);
        codigo->setObjectName(u"codigo-do-compartilhamento"_s);
        codigo->setAlignment(Qt::AlignCenter);
        QFont f = codigo->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 6);
        codigo->setFont(f);
        codigo->setTextInteractionFlags(Qt::TextSelectableByMouse);
        _corpo->addWidget(codigo);
        QLabel* onde = componentes::textoSimples(_servidor.aparelho() + u" · "_s + t("porta") + u' ' +
                                                     QString::number(_servidor.porta()),
                                                 tema::Papel::subtituloDeLista, c.naSuperficieVariante);
        onde->setObjectName(u"onde-compartilha"_s);
        onde->setAlignment(Qt::AlignCenter);
        _corpo->addWidget(onde);
        QLabel* validade = componentes::textoSimples(
            t("O código vale por 5 minutos e serve para um aparelho; depois aparece outro."),
            tema::Papel::subtituloDeLista, c.naSuperficieVariante);
        validade->setObjectName(u"validade-do-codigo"_s);
        validade->setAlignment(Qt::AlignCenter);
        validade->setWordWrap(true);
        _corpo->addWidget(validade);
        _corpo->addSpacing(tema::espaco::m);
        auto* aviso = new CaixaDeAviso(
            u"info"_s,
            t("Os dois aparelhos precisam estar no mesmo wi-fi. Os arquivos vão direto de um para o outro: não passam "
              "pelo nosso servidor e nada fica guardado lá. Enquanto esta tela estiver aberta ou o compartilhamento "
              "ligado, o outro aparelho consegue ler e escrever nesta pasta."));
        aviso->setObjectName(u"nota-do-compartilhamento"_s);
        _corpo->addWidget(aviso);
        _corpo->addStretch(1);
    } else {
        // Nothing is shared and nothing failed: the stretch alone keeps the buttons at the bottom.
        _corpo->addStretch(1);
    }
    auto* botoes = new QHBoxLayout;
    if (ligado) {
        QPushButton* copiar = componentes::botao(t("Copiar código"));
        copiar->setObjectName(u"copiar-codigo"_s);
        // Reads the code at the moment of the click, so what is copied is the server's current
        // code and not a stored one.
        connect(copiar, &QPushButton::clicked, this,
                [this] { QApplication::clipboard()->setText(_servidor.codigo()); });
        botoes->addWidget(copiar);
    }
    botoes->addStretch(1);
    // The other branch serves both a share that is on and one still starting, so either can be
    // left running or stopped.
    if (!ligado && !_ocupado) {
        // Nothing is shared: the only way on is to close.
        QPushButton* fechar = componentes::botao(t("Fechar"), "preenchido");
        fechar->setObjectName(u"fechar-compartilhamento"_s);
        connect(fechar, &QPushButton::clicked, this, &Compartilhando::concluiu);
        botoes->addWidget(fechar);
    } else {
        QPushButton* deixar = componentes::botao(t("Deixar ligado"));
        deixar->setObjectName(u"deixar-ligado"_s);
        connect(deixar, &QPushButton::clicked, this, &Compartilhando::concluiu);
        // Tonal: stopping is the usual way out, without the weight of the filled button.
        QPushButton* parar = componentes::botao(t("Parar"));
        parar->setObjectName(u"parar-compartilhamento"_s);
        parar->setStyleSheet(u"QPushButton { background: %1; color: %2; } QPushButton:hover { background: %3; }"_s.arg(
            tema::css(c.containerSecundario), tema::css(c.naContainerSecundario),
            tema::css(c.containerSecundario.darker(105))));
        connect(parar, &QPushButton::clicked, this, [this] {
            QPointer<Compartilhando> eu = this;
            // The lambda captures nothing and takes what it needs as parameters, which are copied
            // into the coroutine's frame. Captures would live in the lambda object, a temporary
            // destroyed when this statement ends, while the coroutine is still waiting.
            assincrono::soltar(
                [](QPointer<Compartilhando> eu, ServidorDePasta* s) -> QCoro::Task<> {
                    // The screen closes only after the server has stopped. It may vanish during
                    // that wait, hence the test before the signal; the server has no such guard
                    // and must still exist.
                    co_await s->desligar();
                    if (eu) Q_EMIT eu->concluiu();
                }(eu, &_servidor),
                u"[pasta-rede] parar: "_s);
        });
        botoes->addWidget(deixar);
        botoes->addWidget(parar);
    }
    auto* caixa = new QWidget;
    caixa->setLayout(botoes);
    _corpo->addWidget(caixa);
}

// ---- Opening them

QCoro::Task<std::optional<Projeto>> abrirPastaDeOutroAparelho(QWidget* contexto, ServicosDaProcura servicos) {
    // The panel's own result is a plain `true`, so the project travels through this shared value,
    // written by the signal handler and read by the coroutine once the panel has closed.
    auto projeto = std::make_shared<std::optional<Projeto>>();
    std::function<QWidget*(largura::Painel&)> construir = [servicos, projeto](largura::Painel& painel) -> QWidget* {
        auto* tela = new Procurando(servicos);
        QPointer<largura::Painel> p = &painel;
        QObject::connect(tela, &Procurando::pareado, tela, [p, projeto](const Projeto& novo) {
            *projeto = novo;
            // The project is stored before the panel is closed, because closing it wakes the
            // coroutine below. The guarded pointer covers a panel that went away first.
            if (p) p->fechar(QVariant(true));
        });
        assincrono::soltar(tela->procurar(), u"[pasta-rede] procurar: "_s);
        return tela;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 460;
    opcoes.altura = 480;
    auto aberto = largura::abrirPainel(contexto, std::move(construir), opcoes);
    const std::optional<QVariant> fim = co_await std::move(aberto);
    // A panel closed without a result means that no device was paired.
    if (!fim) co_return std::nullopt;
    co_return *projeto;
}

// Opens the sharing screen and starts the share as soon as it is built. "Deixar ligado", "Parar"
// and "Fechar" all close the panel with the same result, so a caller that needs to know whether
// the folder is still shared must ask the server. The panel keeps only the server's address, which
// has to stay valid while it is open.
QCoro::Task<> compartilharPasta(QWidget* contexto, QString pasta, ServidorDePasta& servidor) {
    std::function<QWidget*(largura::Painel&)> construir = [pasta,
                                                           servidor = &servidor](largura::Painel& painel) -> QWidget* {
        auto* tela = new Compartilhando(*servidor, pasta);
        QPointer<largura::Painel> p = &painel;
        QObject::connect(tela, &Compartilhando::concluiu, tela, [p] {
            if (p) p->fechar(QVariant(true));
        });
        assincrono::soltar(tela->ligar(), u"[pasta-rede] compartilhar: "_s);
        return tela;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 440;
    opcoes.altura = 540;
    auto aberto = largura::abrirPainel(contexto, std::move(construir), opcoes);
    co_await std::move(aberto);
}

} // namespace pasta_rede_page
