#include "main/raiz.h"

#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/avisos/bandeja.h"
#include "core/base/assincrono.h"
#include "core/documentos/servidor_previa.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/ajustes/settings_page.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos.h"
#include "ui/base/faixa_do_topo.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/chat/chat_page.h"
#include "ui/conta/onboarding_page.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

Aparencia Aparencia::de(AppState& estado) {
    const Store& store = servicos::store();
    return {tema::modoDeTexto(estado.modoDoTema()), store.fontScale(),
            estado.provedores().temProvedorConfigurado() || store.pulaBoasVindas()};
}

double ParlatroDoDid::escalaDasPaginas(double escalaDaAparencia, double escalaDoSistema) {
    return std::clamp(escalaDoSistema * escalaDaAparencia, escalaDaAparencia, escalaDaAparencia * 1.3);
}

double ParlatroDoDid::escalaDaJanelaDeMensagens(double escala) {
    return std::clamp(escala, 0.5, 3.0);
}

ParlatroDoDid::ParlatroDoDid(ConfigDaRaiz config, QWidget* pai) : QWidget(pai), _config(std::move(config)) {
    if (_config.modo) {
        // The messages window takes its appearance from the main process; nothing is observed.
        _aparencia = {*_config.modo, escalaDaJanelaDeMensagens(_config.escala), true};
    } else {
        _aparencia = Aparencia::de(AppState::instance());
        connect(&AppState::instance(), &AppState::mudou, this, &ParlatroDoDid::_aoMudarEstado);
        // The settings hub changes the theme through the central state, which this root follows.
        settings_page::opcaoDeTema() = {
            [] { return AppState::instance().modoDoTema(); },
            [](QString modo) { return AppState::instance().definirTema(std::move(modo)); }};
    }
    _aplicar();
    // Every dialog of the program opens over the middle of its window.
    dialogos::centrarSobreAJanela();

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    _navegador = new Navegador;
    _navegador->definirInicio(_inicio());
    // The page holds the keyboard focus, not the first button of the title bar.
    _navegador->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(_navegador);

    const auto comPagina = [this](std::function<void()> f) {
        return [this, f = std::move(f)] {
            if (_navegador && _navegador->temPagina()) f();
        };
    };
    _acoes.novoChat = comPagina([this] {
        _navegador->voltarAoInicio();
        servicos_ui::telasNoLayout().fechar();
        AppState::instance().conversaAberta().novoChat();
    });
    _acoes.voltar = comPagina([this] {
        // A dialog, panel or menu over the window is the top page: it goes first.
        if (_paginas.fecharUltimaJanela()) return;
        // A page pushed over the home covers the screen open inside its layout (the settings
        // that opened it): that page goes first, and the person is back where they came from.
        if (_navegador->podeVoltar()) {
            _navegador->voltar();
            return;
        }
        servicos_ui::telasNoLayout().voltar();
    });
    _acoes.ajustes = comPagina([this] {
        tela_no_layout::abrirTela(
            u"ajustes"_qs, [] { return new SettingsPage(u"conta"_qs); }, _navegador, u"ajustes"_qs);
    });
    // No problem-report screen yet: the report page cannot take a report, so the Help menu
    // does not offer it (the title bar leaves out an item without its action).
    _acoes.sobre = comPagina([this] { raiz::dialogoSobre(_config.versao, window())->show(); });
    // The tray's quit, reachable from the window too: without a tray indicator the close
    // button only minimises, and nothing else would end the program.
    _acoes.sair = [] { assincrono::soltar(servicos::bandeja().sair(), u"[saida] não saí pela janela: "_qs); };
    _acoes.paginas = &_paginas;

    // Notices of every screen go to the stack over this window.
    QPointer<ParlatroDoDid> eu = this;
    overlayDoApp() = [eu]() -> QWidget* { return eu ? eu->window() : nullptr; };

    if (_config.moldura) {
        // The chat page hosts the screens opened inside the layout, beside its rail.
        auto* moldura = new MolduraDesktopLumora(_navegador, _acoes);
        _paginas.observar(_navegador);
        coluna->addWidget(moldura);
    } else {
        coluna->addWidget(_navegador);
    }
}

ParlatroDoDid::~ParlatroDoDid() {
    // The preview servers go with the interface: static ones close at once, PHP processes
    // are told to end (and killed when they do not).
    assincrono::soltar(servicos::servidorPrevia().encerrar(), u"[previa] "_qs);
}

QWidget* ParlatroDoDid::_inicio() const {
    if (_config.inicio) return _config.inicio();
    if (_aparencia.configurado) return new ChatPage(false);
    return new OnboardingPage;
}

void ParlatroDoDid::_aplicar() {
    ++_reconstrucoes;
    tema::aplicar(_aparencia.modo, escalaDasPaginas(_aparencia.escala));
}

void ParlatroDoDid::_aoMudarEstado() {
    const Aparencia nova = Aparencia::de(AppState::instance());
    if (nova == _aparencia) return;
    const bool mudouInicio = nova.configurado != _aparencia.configurado;
    _aparencia = nova;
    _aplicar();
    if (mudouInicio && !_config.inicio) _navegador->definirInicio(_inicio());
}

MolduraDesktopLumora::MolduraDesktopLumora(QWidget* conteudo, AcoesDaMoldura acoes, QWidget* pai)
    : QWidget(pai) {
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    _barra = new LumoraTitleBar(acoes);
    coluna->addWidget(_barra);
    coluna->addWidget(conteudo, 1);

    const auto atalho = [this](const QKeySequence& teclas, std::function<void()> f,
                               Qt::ShortcutContext contexto = Qt::WidgetWithChildrenShortcut) {
        auto* s = new QShortcut(teclas, this);
        s->setContext(contexto);
        connect(s, &QShortcut::activated, this, [f] {
            if (f) f();
        });
    };
    atalho(QKeySequence(Qt::CTRL | Qt::Key_N), acoes.novoChat);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_Comma), acoes.ajustes);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_B), [] { servicos_ui::comandosDaBarra().alternarLateral(); });
    atalho(QKeySequence(Qt::Key_F11), [this] { lumora_title_bar::alternarTelaCheia(this); });
    // Quitting holds for the whole window, wherever the focus is: in a panel or dialog laid
    // over the window (a child of the window, not of this frame), or nowhere after the
    // focused field of a closed one went away.
    atalho(QKeySequence(Qt::CTRL | Qt::Key_Q), acoes.sair, Qt::WindowShortcut);
    qApp->installEventFilter(this);
}

Qt::Edges MolduraDesktopLumora::bordasEm(QPoint local, QSize tamanho) {
    constexpr int margem = 6;
    Qt::Edges e;
    if (local.x() < margem) e |= Qt::LeftEdge;
    if (local.x() >= tamanho.width() - margem) e |= Qt::RightEdge;
    if (local.y() < margem) e |= Qt::TopEdge;
    if (local.y() >= tamanho.height() - margem) e |= Qt::BottomEdge;
    return e;
}

bool MolduraDesktopLumora::eventFilter(QObject* alvo, QEvent* evento) {
    // Without the system's frame the window is resized from its edges.
    const auto tipo = evento->type();
    if ((tipo != QEvent::MouseMove && tipo != QEvent::MouseButtonPress) || !alvo->isWidgetType())
        return false;
    QWidget* janela = window();
    auto* w = static_cast<QWidget*>(alvo);
    if (w->window() != janela || !(janela->windowFlags() & Qt::FramelessWindowHint) ||
        janela->isMaximized() || janela->isFullScreen() || !janela->windowHandle())
        return false;
    auto* m = static_cast<QMouseEvent*>(evento);
    // The point within the window from the widget's own position, not from the screen's: under
    // a window manager that placed the window itself, Qt's idea of where the window sits can be
    // off by tens of pixels, and a press on a button near the bottom became a resize.
    const Qt::Edges bordas = bordasEm(w->mapTo(janela, m->position().toPoint()), janela->size());
    if (tipo == QEvent::MouseMove && m->buttons() == Qt::NoButton) {
        const bool diagonal1 =
            bordas == (Qt::TopEdge | Qt::LeftEdge) || bordas == (Qt::BottomEdge | Qt::RightEdge);
        const bool diagonal2 =
            bordas == (Qt::TopEdge | Qt::RightEdge) || bordas == (Qt::BottomEdge | Qt::LeftEdge);
        if (!bordas) {
            if (_cursorNaBorda) janela->unsetCursor();
            _cursorNaBorda = false;
        } else {
            janela->setCursor(diagonal1                                   ? Qt::SizeFDiagCursor
                              : diagonal2                                 ? Qt::SizeBDiagCursor
                              : (bordas & (Qt::LeftEdge | Qt::RightEdge)) ? Qt::SizeHorCursor
                                                                          : Qt::SizeVerCursor);
            _cursorNaBorda = true;
        }
        return false;
    }
    if (tipo == QEvent::MouseButtonPress && m->button() == Qt::LeftButton && bordas) {
        janela->windowHandle()->startSystemResize(bordas);
        return true;
    }
    return false;
}

namespace raiz {

QWidget* dialogoSobre(const QString& versao, QWidget* pai) {
    auto* d = new QDialog(pai);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(idioma::t(u"Sobre o Lumora"_qs));
    d->setMinimumWidth(340);
    auto* coluna = new QVBoxLayout(d);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);
    auto* icone = new QLabel;
    icone->setPixmap(recursos::iconeDoApp(42));
    icone->setAlignment(Qt::AlignHCenter);
    coluna->addWidget(icone);
    auto* nome = componentes::rotulo(QStringLiteral("Chat Lumora IA"), "tituloDeDialogo");
    nome->setAlignment(Qt::AlignHCenter);
    coluna->addWidget(nome);
    auto* v = componentes::rotulo(u"v" + versao, "legenda");
    v->setAlignment(Qt::AlignHCenter);
    coluna->addWidget(v);
    auto* texto = componentes::rotulo(idioma::t(u"Seu espaço de conversa, código e ferramentas de IA."_qs),
                                      "secundario");
    texto->setAlignment(Qt::AlignHCenter);
    coluna->addWidget(texto);
    auto* fechar = componentes::botao(idioma::t(u"Fechar"_qs));
    QObject::connect(fechar, &QPushButton::clicked, d, &QDialog::accept);
    auto* linha = new QHBoxLayout;
    linha->addStretch();
    linha->addWidget(fechar);
    coluna->addLayout(linha);
    return d;
}

} // namespace raiz
