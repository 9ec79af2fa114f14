/*
 * Holds the parts around the message box: small rules for widths, hints and marks, the controls
 * menu with its reasoning-level picker, the row shown while a send waits for attachments, the
 * plan-mode switch and the dictation button. State lives in the services, not in the widgets: the
 * menu rebuilds its rows and the dictation button redraws itself when a service signals a change.
 * The menus are coroutines that wait for a drop-down to close and act on its result. Widgets may
 * vanish during such a wait, so they are held by QPointer and tested before they are used again.
 */
#include "ui/chat/compositor_da_conversa.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/ferramentas/ditado.h"
#include "core/texto/idioma.h"
#include "core/turno/extrator_remoto.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/chat/folha_do_modelo.h"
#include "ui/chat/mcp_conversa.h"
#include "ui/chat/plano_do_turno.h"
#include "ui/chat/preparo_de_anexos.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace compositor_da_conversa {

bool rodapeLargo(int largura) {
    return largura >= kRodapeLargo;
}

int reservaDoRodape(int largura) {
    if (rodapeLargo(largura)) return 342;
    return largura >= 400 ? 239 : 195;
}

// While the footer does not count as wide, 390 leaves 390 - 195 = 195 for the pills, 400 leaves
// 400 - 239 = 161, and 220 would leave 25 and is raised to the floor of 34. The floor also keeps
// the result positive when the footer is narrower than the reserve.
int larguraDasPastilhas(int largura) {
    return std::max(34, largura - reservaDoRodape(largura));
}

// The first state that holds decides: a running answer wins over an attachment still being
// prepared, and the Enter hint appears only when neither is the case.
QString dicaDoEnviar(bool gerando, bool preparando, bool enterEnvia) {
    if (gerando) return idioma::t(u"Mandar para a fila"_s);
    if (preparando) return idioma::t(u"Enviar quando o anexo ficar pronto"_s);
    if (enterEnvia) return idioma::t(u"Enviar"_s) + u" (Enter)"_s;
    return idioma::t(u"Enviar"_s);
}

// With no conversation and no active provider the answer is true, so mostraAvisoSemVisao does not
// warn about a model that is not known yet.
bool veImagens(const Provedores& provedores, const std::optional<Conversation>& conversa) {
    if (conversa) return provedores.veImagensNaConversa(*conversa);
    const auto perfil = provedores.provedorAtivo();
    return !perfil || perfil->supportsVision;
}

bool mostraAvisoSemVisao(bool ve, const QList<ContentPart>& anexos) {
    if (ve) return false;
    return std::any_of(anexos.cbegin(), anexos.cend(),
                       [](const ContentPart& p) { return p.type() == u"image"; });
}

QStringList marcasLigadas(const PlanoDaConversa& plano, const AjustesDaConversa& ajustes,
                          const std::optional<Conversation>& conversa) {
    QStringList marcas;
    if (conversa && plano.modoPlanoEm(conversa->id)) marcas << u"plano"_s;
    // The lamp marks a departure from the conversation's default level, not reasoning as such: a
    // level equal to the default gives no mark, while off chosen against another default does give
    // one.
    if (ajustes.nivelRaciocinioDe(conversa) != ajustes.nivelRaciocinioPadraoDe(conversa))
        marcas << u"lampada"_s;
    return marcas;
}

namespace {

QLabel* tituloDeSecao(const QString& t, bool primeira) {
    auto* l =
        componentes::textoSimples(t, tema::Papel::legenda, tema::atual().cores().naSuperficieVariante, true);
    l->setContentsMargins(tema::espaco::p, primeira ? 2 : tema::espaco::m, 0, 2);
    return l;
}

// A menu row: icon, title, an optional hint beside it, an optional chevron.
Tocavel* linha(const QString& chave, const QString& nomeDoIcone, bool ligada, const QString& titulo,
               const QStringList& dicas, bool seta, std::function<void()> aoTocar) {
    const tema::Cores& cores = tema::atual().cores();
    auto* l = new Tocavel(std::move(aoTocar));
    l->setObjectName(chave);
    l->setCursor(Qt::PointingHandCursor);
    l->setProperty("tocavel", true);
    l->setStyleSheet(
        u"*[tocavel=\"true\"] { border-radius: 10px; } *[tocavel=\"true\"]:hover { background: %1; }"_s.arg(
            tema::css(cores.hover)));
    auto* h = new QHBoxLayout(l);
    h->setContentsMargins(tema::espaco::p, 6, tema::espaco::p, 6);
    h->setSpacing(tema::espaco::m);
    h->addWidget(
        componentes::iconeFixo(nomeDoIcone, ligada ? cores.primaria : cores.naSuperficieVariante, 18), 0,
        Qt::AlignTop);
    auto* textos = new QHBoxLayout;
    textos->setSpacing(tema::espaco::p);
    textos->addWidget(componentes::textoSimples(titulo, tema::Papel::corpo, cores.naSuperficie));
    if (!dicas.isEmpty()) {
        auto* d =
            componentes::textoSimples(dicas.join(u'\n'), tema::Papel::legenda, cores.naSuperficieVariante);
        d->setObjectName(u"dica"_s);
        d->setWordWrap(true);
        textos->addWidget(d, 1);
    } else {
        textos->addStretch(1);
    }
    h->addLayout(textos, 1);
    if (seta)
        h->addWidget(componentes::iconeFixo(u"avancar"_s, cores.naSuperficieVariante, 14), 0,
                     Qt::AlignVCenter);
    return l;
}

// What abrirControles opens once its menu has closed; nada also covers a menu dismissed without a
// choice.
enum class Seguinte { nada, raciocinio, mcp };

} // namespace

// Runs in two stages: the menu, then at most one follow-up picker. The rows only record the
// follow-up and close the menu; the picker opens here afterwards, anchored to the same widget. The
// controls and services are taken by value because the coroutine's frame has to keep them over the
// waits.
QCoro::Task<> abrirControles(QWidget* ancora, int larguraDoRodape, Controles c, ServicosDoChat servicos) {
    QPointer<QWidget> dono = ancora;
    // Shared by the coroutine and the rows, so the choice can still be read after the menu and its
    // callbacks are gone.
    auto seguinte = std::make_shared<Seguinte>(Seguinte::nada);
    auto construir = [c, seguinte, servicos](largura::Dropdown& d) -> QWidget* {
        auto* corpo = new QWidget;
        corpo->setObjectName(u"menu-controles"_s);
        auto* coluna = new QVBoxLayout(corpo);
        coluna->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::p, tema::espaco::p);
        coluna->setSpacing(0);
        QPointer<largura::Dropdown> menu = &d;
        auto montar = [c, seguinte, menu, coluna, servicos]() {
            // Empties the column before refilling it, stretch included: a spacer item has no
            // widget, and deleting null does nothing. The plan switch is deleted here too, even
            // while its mudar is waiting, which is why that coroutine holds its own widget weakly.
            while (QLayoutItem* item = coluna->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            const AjustesDaConversa& ajustes = servicos.ajustes;
            // The conversation as it is now (plan mode may have created one).
            std::optional<Conversation> conversa = c.conversa ? c.conversa : servicos.conversaAberta.atual();
            auto fechar = [menu] {
                if (menu) menu->fechar();
            };
            coluna->addWidget(tituloDeSecao(idioma::t(u"Adicionar"_s), true));
            QStringList dicasDosArquivos{idioma::t(u"Fotos, PDF, Word, Excel, texto"_s) + u" · "_s +
                                         idioma::t(u"no máximo"_s) + u" 20 MB"_s};
            if (ExtratorRemoto::disponivel())
                dicasDosArquivos << idioma::t(u"o que o app não ler é lido no servidor do Lumora"_s);
            coluna->addWidget(linha(u"controles-arquivos"_s, u"anexar"_s, true, idioma::t(u"Arquivos"_s),
                                    dicasDosArquivos, false, [fechar, anexar = c.anexar] {
                                        fechar();
                                        if (anexar) anexar();
                                    }));
            // Both picture rows depend on this one callback; its argument is false for the images
            // row and true for the camera.
            if (c.anexarImagens) {
                coluna->addWidget(linha(u"controles-imagens"_s, u"imagem"_s, false, idioma::t(u"Imagens"_s),
                                        {u"JPG, PNG, WebP, GIF"_s}, false,
                                        [fechar, imagens = c.anexarImagens] {
                                            fechar();
                                            imagens(false);
                                        }));
                // Only where this computer has a camera to take the photo with.
                if (anexos::temCamera())
                    coluna->addWidget(linha(u"controles-camera"_s, u"camera"_s, false, idioma::t(u"Câmera"_s),
                                            {idioma::t(u"Tirar uma foto"_s)}, false,
                                            [fechar, imagens = c.anexarImagens] {
                                                fechar();
                                                imagens(true);
                                            }));
            }
            coluna->addWidget(linha(u"controles-fila"_s, u"fila"_s, false, idioma::t(u"Mandar para a fila"_s),
                                    {u"Ctrl+Enter"_s}, false, [fechar, enfileirar = c.enfileirar] {
                                        fechar();
                                        if (enfileirar) enfileirar();
                                    }));

            coluna->addWidget(tituloDeSecao(idioma::t(u"Como responder"_s), false));
            // Built anew at each rebuild, so the switch starts from the present plan state and
            // needs no subscription of its own. Its after-change callback closes the menu if that
            // is still open.
            if (ControleDePlano::mostrado(servicos.envio, conversa))
                coluna->addWidget(new ControleDePlano(
                    conversa,
                    [menu] {
                        if (menu && !menu->fechado()) menu->fechar();
                    },
                    servicos.plano, servicos.conversaAberta, servicos.envio));
            const QString nivel = ajustes.nivelRaciocinioDe(conversa);
            coluna->addWidget(
                linha(u"controles-pensar"_s, u"lampada"_s, nivel != u"off"_s, idioma::t(u"Pensar"_s),
                      {folha_do_modelo::rotuloDoNivelDeRaciocinio(nivel)}, true, [fechar, seguinte] {
                          *seguinte = Seguinte::raciocinio;
                          // Comes after the choice is recorded, so the coroutine finds it in
                          // seguinte whenever it resumes.
                          fechar();
                      }));

            const bool zu = conversa ? conversa->zu : ajustes.zu();
            if (!zu && !ajustes.servidoresMcpExternos().isEmpty()) {
                coluna->addWidget(tituloDeSecao(u"MCP"_s, false));
                const bool ativos = !ajustes.mcpsAtivosDe(conversa).isEmpty();
                QStringList dica;
                if (ativos)
                    dica << (ajustes.mcpCravadoNaConversa(conversa) ? idioma::t(u"MCP fixo"_s) : u"MCP"_s);
                coluna->addWidget(linha(u"controles-mcp"_s, u"hub"_s, ativos,
                                        idioma::t(u"Escolher MCPs desta conversa"_s), dica, true,
                                        [fechar, seguinte] {
                                            *seguinte = Seguinte::mcp;
                                            fechar();
                                        }));
            }
            coluna->addStretch();
        };
        montar();
        // The rows follow the conversation, its settings, its plan mode and its sharing.
        const auto remontar = [montar, menu] {
            if (!menu || menu->fechado()) return;
            montar();
            menu->reposicionar();
        };
        QObject::connect(&servicos.ajustes, &AjustesDaConversa::mudou, corpo, remontar);
        QObject::connect(&servicos.conversaAberta, &ConversaAberta::mudou, corpo, remontar);
        QObject::connect(&servicos.plano, &PlanoDaConversa::mudou, corpo, remontar);
        QObject::connect(&servicos.envio, &FilaDeEnvio::mudou, corpo, remontar);
        return corpo;
    };
    // A footer of 200 gives a menu 240 wide, 500 keeps 500, and 900 is cut to 720.
    auto menu = largura::abrirDropdown(ancora, construir, std::clamp(larguraDoRodape, 240, 720), 440);
    co_await std::move(menu);
    // The follow-up is anchored to this widget, so it must still exist and be on screen.
    if (!dono || !dono->isVisible()) co_return;
    // Read again, since the plan switch may have created a conversation while the menu was open. A
    // conversation supplied by the caller stays as it was given.
    const std::optional<Conversation> conversa = c.conversa ? c.conversa : servicos.conversaAberta.atual();
    if (*seguinte == Seguinte::raciocinio) {
        auto escolha = escolherNivel(dono, conversa, servicos);
        const std::optional<QString> nivel = co_await std::move(escolha);
        if (!nivel || !dono) co_return;
        // A caller with its own callback receives the level and the settings are not touched here;
        // without one the level goes to the settings.
        if (c.aoEscolherNivel) {
            c.aoEscolherNivel(*nivel);
        } else {
            auto definir = servicos.ajustes.definirRaciocinio(*nivel);
            co_await std::move(definir);
        }
    } else if (*seguinte == Seguinte::mcp) {
        auto seletor = mcp_conversa::abrirSeletorMcpDaConversa(dono, conversa, servicos);
        co_await std::move(seletor);
    }
}

// Yields the chosen level, or nothing when the picker is closed without a choice, so a dismissal
// is not confused with choosing off.
QCoro::Task<std::optional<QString>> escolherNivel(QWidget* ancora, std::optional<Conversation> conversa,
                                                  ServicosDoChat servicos) {
    const AjustesDaConversa& ajustes = servicos.ajustes;
    const QStringList niveis = ajustes.niveisDeRaciocinioDe(conversa);
    const QString atual = ajustes.nivelRaciocinioDe(conversa);
    const QString padrao = ajustes.nivelRaciocinioPadraoDe(conversa);
    // The conversation's own model comes first, then that of its provider. With neither, the text
    // is empty and the picker shows no model line.
    const QString modelo =
        conversa && !conversa->model.isEmpty()
            ? conversa->model
            : servicos.provedores.provedorDaConversa(conversa).value_or(ProviderProfile{}).model;
    // indexOf gives -1 for a level that is not in the list, which becomes 0, the first level.
    const int inicial = std::max(0, int(niveis.indexOf(atual)));
    const std::optional<QString> rotuloDoModelo =
        modelo.isEmpty() ? std::nullopt : std::optional<QString>(servicos.provedores.rotuloDoModelo(modelo));
    auto construir = [niveis, inicial, padrao, rotuloDoModelo](largura::Dropdown& d) -> QWidget* {
        const tema::Cores& cores = tema::atual().cores();
        auto* corpo = new QWidget;
        corpo->setObjectName(u"seletor-visual-de-esforco"_s);
        auto* coluna = new QVBoxLayout(corpo);
        coluna->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
        auto* topo = new QHBoxLayout;
        topo->addWidget(componentes::iconeFixo(u"raio"_s, cores.primaria, 18), 0, Qt::AlignTop);
        auto* rotulos = new QVBoxLayout;
        rotulos->setSpacing(0);
        auto* selecionado =
            componentes::textoSimples(QString(), tema::Papel::tituloDeLista, cores.primaria, true);
        selecionado->setObjectName(u"nivel-de-esforco-selecionado"_s);
        rotulos->addWidget(selecionado);
        if (rotuloDoModelo)
            rotulos->addWidget(
                componentes::textoSimples(*rotuloDoModelo, tema::Papel::legenda, cores.naSuperficieVariante));
        topo->addLayout(rotulos, 1);
        auto* restaurar = componentes::botaoDeIcone(u"desfazer"_s, idioma::t(u"Restaurar padrão"_s));
        restaurar->setObjectName(u"restaurar-esforco-padrao"_s);
        QPointer<largura::Dropdown> menu = &d;
        QObject::connect(restaurar, &QToolButton::clicked, corpo, [menu, padrao] {
            if (menu) menu->fechar(padrao);
        });
        topo->addWidget(restaurar, 0, Qt::AlignTop);
        coluna->addLayout(topo);
        auto* barra = new QSlider(Qt::Horizontal);
        barra->setObjectName(u"controle-deslizante-de-esforco"_s);
        // Shared by the first display and the slider's signal. It looks up the colours at each
        // call, so it does not hold on to the builder's reference to the theme. For an index
        // outside the list, value(i) gives an empty string instead of failing.
        auto mostrar = [selecionado, niveis](int i) {
            const QString nivel = niveis.value(i);
            selecionado->setText(folha_do_modelo::rotuloDoNivelDeRaciocinio(nivel));
            const tema::Cores& cores = tema::atual().cores();
            QPalette p = selecionado->palette();
            p.setColor(QPalette::WindowText, nivel == u"off"_s ? cores.naSuperficieVariante : cores.primaria);
            selecionado->setPalette(p);
        };
        // With fewer than two levels there is nothing to choose: the slider is fixed at 0,
        // disabled and left without handlers. Otherwise the positions 0 to size - 1 are indexes
        // into niveis, and a page step of 1, instead of Qt's default of 10, keeps a jump to one
        // level.
        if (niveis.size() >= 2) {
            barra->setRange(0, int(niveis.size()) - 1);
            barra->setSingleStep(1);
            barra->setPageStep(1);
            barra->setValue(inicial);
            QObject::connect(barra, &QSlider::valueChanged, corpo, mostrar);
            // Dragging only updates the label; letting go of the handle closes the picker. With
            // four levels, releasing at position 2 yields the third.
            QObject::connect(barra, &QSlider::sliderReleased, corpo, [menu, barra, niveis] {
                if (menu) menu->fechar(niveis.value(barra->value()));
            });
        } else {
            barra->setRange(0, 0);
            barra->setEnabled(false);
        }
        // Needed because valueChanged is connected after setValue, so the starting level has not
        // been shown yet.
        mostrar(niveis.size() >= 2 ? inicial : 0);
        coluna->addWidget(barra);
        return corpo;
    };
    auto menu = largura::abrirDropdown(ancora, construir, 255, 126);
    const std::optional<QVariant> valor = co_await std::move(menu);
    if (!valor) co_return std::nullopt;
    co_return valor->toString();
}

} // namespace compositor_da_conversa

// ---- The waiting send

namespace {

// A small arc: the line is busy.
QLabel* arco(const QColor& cor) {
    // Two device pixels per unit: 28 by 28 pixels are drawn as 14 by 14, sharp on dense screens.
    // The ratio is set before the painter starts, so the coordinates below are in the 14-unit
    // space.
    QPixmap p(28, 28);
    p.setDevicePixelRatio(2);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(QPen(cor, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: the arc starts
    // at the top, at 90 degrees, and runs for 270, leaving the upper right quarter open.
    pintor.drawArc(QRectF(2, 2, 10, 10), 90 * 16, 270 * 16);
    auto* l = new QLabel;
    l->setPixmap(p);
    l->setFixedSize(14, 14);
    return l;
}

} // namespace

// Only informs and offers a way out: the click calls aoCancelar, and the row itself neither
// cancels the send nor hides.
LinhaEnvioAguardando::LinhaEnvioAguardando(std::function<void()> aoCancelar, QWidget* pai) : QWidget(pai) {
    setObjectName(u"envio-aguardando-anexos"_s);
    const tema::Cores& cores = tema::atual().cores();
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(6, 0, 6, 0);
    h->setSpacing(tema::espaco::p);
    h->addWidget(arco(cores.primaria));
    auto* t = componentes::textoSimples(idioma::t(u"A mensagem sai assim que o anexo ficar pronto."_s),
                                        tema::Papel::legenda, cores.naSuperficieVariante);
    t->setWordWrap(true);
    h->addWidget(t, 1);
    auto* cancelar = componentes::botao(idioma::t(u"Cancelar envio"_s));
    cancelar->setObjectName(u"envio-aguardando-cancelar"_s);
    connect(cancelar, &QPushButton::clicked, this, [aoCancelar = std::move(aoCancelar)] {
        if (aoCancelar) aoCancelar();
    });
    h->addWidget(cancelar);
}

// ---- The plan switch

bool ControleDePlano::mostrado(const FilaDeEnvio& envio, const std::optional<Conversation>& c) {
    // Without a conversation the switch is still offered, since mudar creates one when needed.
    if (!c) return true;
    return !(c->zu || c->origem == u"Agentes encontrados" || envio.ehCompartilhada(c->id));
}

ControleDePlano::ControleDePlano(std::optional<Conversation> conversa, std::function<void()> depois,
                                 PlanoDaConversa& plano, ConversaAberta& aberta, const FilaDeEnvio& envio,
                                 QWidget* pai)
    : QWidget(pai), _plano(plano), _aberta(aberta), _conversa(std::move(conversa)), _depois(std::move(depois)) {
    setObjectName(u"compositor-modo-plano"_s);
    const tema::Cores& cores = tema::atual().cores();
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(tema::espaco::p, 6, tema::espaco::p, 6);
    h->setSpacing(tema::espaco::m);
    _icone = new QLabel;
    _icone->setFixedSize(18, 18);
    h->addWidget(_icone, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    textos->addWidget(
        componentes::textoSimples(idioma::t(u"Plano"_s), tema::Papel::corpo, cores.naSuperficie));
    textos->addWidget(componentes::textoSimples(idioma::t(u"Somente leitura até aprovar"_s),
                                                tema::Papel::legenda, cores.naSuperficieVariante));
    h->addLayout(textos, 1);
    _interruptor = new Interruptor;
    _interruptor->setObjectName(u"interruptor-plano"_s);
    h->addWidget(_interruptor, 0, Qt::AlignVCenter);
    _seguirEstado();
    QPointer<ControleDePlano> eu = this;
    // setChecked does not emit clicked, so the update in _seguirEstado cannot start another
    // change.
    connect(_interruptor, &QAbstractButton::clicked, this, [eu](bool ligado) {
        if (eu) assincrono::soltar(eu->mudar(ligado), u"[plano] modo: "_s);
    });
    setVisible(mostrado(envio, _conversa));
}

// Sets the switch from the stored state, whatever was last clicked; without a conversation that is
// off. Signals are blocked so that listeners do not take the update for a change made by the user.
void ControleDePlano::_seguirEstado() {
    const bool ligado = _conversa && _plano.modoPlanoEm(_conversa->id);
    const QSignalBlocker bloqueio(_interruptor);
    _interruptor->setChecked(ligado);
    const tema::Cores& cores = tema::atual().cores();
    _icone->setPixmap(recursos::iconeDaInterface(ligado ? u"planoCheio"_s : u"plano"_s,
                                                 ligado ? cores.terciaria : cores.naSuperficieVariante)
                          .pixmap(18, 18));
}

// Creates a conversation if there is none, stores the mode, then redraws and runs depois. A
// failure in creating or storing skips depois, shows the error and puts the switch back to what is
// stored. The switch may be deleted during either wait.
QCoro::Task<> ControleDePlano::mudar(bool ligado) {
    QPointer<ControleDePlano> eu = this;
    // Local references to the services stay usable after the switch, and its members with it, is
    // gone.
    PlanoDaConversa& plano = _plano;
    ConversaAberta& aberta = _aberta;
    // Kept apart: a menu that rebuilds on the state's change replaces this switch with an
    // equal one, and the after-change still belongs to it.
    const std::function<void()> depois = _depois;
    try {
        QString id;
        if (_conversa) {
            id = _conversa->id;
        } else {
            auto nova = aberta.novaConversa();
            const Conversation criada = co_await std::move(nova);
            id = criada.id;
            // Kept so that a second toggle acts on the same conversation instead of creating
            // another.
            if (eu) eu->_conversa = criada;
        }
        auto definir = plano.definirModoPlano(id, ligado);
        co_await std::move(definir);
        if (eu) eu->_seguirEstado();
        // The callback runs when the switch has been deleted or is on screen; a switch that lives
        // on but is hidden leaves it out.
        if ((!eu || eu->isVisible()) && depois) depois();
    } catch (...) {
        const QString mensagem = plano_do_turno::mensagemDoErro(std::current_exception());
        if (!eu) co_return;
        AvisoNoTopo::avisarNoTopo(eu, mensagem);
        eu->_seguirEstado();
    }
}

// ---- Dictation button

BotaoDitado::BotaoDitado(QObject* dono, std::function<void(const QString&)> alvo, bool grande, QWidget* pai,
                         Ditado& ditado)
    : QWidget(pai), _dono(dono), _ditado(ditado), _alvo(std::move(alvo)), _grande(grande) {
    setObjectName(u"compositor-ditado"_s);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(tema::espaco::xs);
    _pilula = new QLabel;
    _pilula->setObjectName(u"ditado-tempo"_s);
    _pilula->setTextFormat(Qt::PlainText);
    h->addWidget(_pilula);
    _botao = new QToolButton;
    _botao->setObjectName(u"ditado-botao"_s);
    _botao->setCursor(Qt::PointingHandCursor);
    _botao->setAutoRaise(true);
    h->addWidget(_botao);
    connect(_botao, &QToolButton::clicked, this, &BotaoDitado::tocar);
    _segundos = std::make_unique<relogio::Temporizador>();
    _segundos->setRepetir(true);
    connect(_segundos.get(), &relogio::Temporizador::disparou, this, &BotaoDitado::_atualizar);
    connect(&_ditado, &Ditado::mudou, this, &BotaoDitado::_atualizar);
    _atualizar();
}

BotaoDitado::~BotaoDitado() = default;

QString BotaoDitado::tempo() const {
    // Takes what follows the last space: "● 1:05" gives "1:05". A hidden pill, as on a large
    // button, gives an empty string.
    return _pilula->isHidden() ? QString() : _pilula->text().section(u' ', -1);
}

// Starts or stops, depending on the state of the shared dictation service. A tap is ignored during
// a transcription, whoever owns it, and does not stop another owner's recording.
void BotaoDitado::tocar() {
    Ditado& d = _ditado;
    if (d.transcrevendo()) return;
    if (d.gravando()) {
        if (d.dono() == _dono) assincrono::soltar(d.parar(), u"[ditado] parar: "_s);
    } else {
        d.comecar(_dono, _alvo);
    }
    // Catches a failure to start right away; parar runs detached, and errors it leaves later are
    // picked up in _atualizar.
    if (const QString erro = d.tomarErro(); !erro.isEmpty()) AvisoNoTopo::avisarNoTopo(this, idioma::t(erro));
}

void BotaoDitado::_atualizar() {
    Ditado& d = _ditado;
    const tema::Cores& cores = tema::atual().cores();
    // Only a definite no hides the button; an availability not known yet leaves it visible.
    setVisible(d.disponivel() != std::optional<bool>(false));
    // Buttons with different owners can share one Ditado; comparing owners keeps a button from
    // showing another's recording as its own.
    const bool meu = d.dono() == _dono;
    // A stop of this owner's recording that failed (the recorder, the transcription) is told once.
    if (meu && !d.gravando() && !d.transcrevendo())
        if (const QString erro = d.tomarErro(); !erro.isEmpty())
            AvisoNoTopo::avisarNoTopo(this, idioma::t(erro));
    const bool gravando = d.gravando() && meu;
    const bool transcrevendo = d.transcrevendo() && meu;
    const QColor vermelho(0xFFDC2626);
    if (gravando) {
        _botao->setIcon(recursos::iconeDaInterface(u"parar"_s, vermelho));
        _botao->setToolTip(idioma::t(u"Parar e transcrever"_s));
        _botao->setStyleSheet(
            u"QToolButton { border: 2px solid %1; border-radius: 14px; padding: 3px; }"_s.arg(
                tema::css(vermelho)));
        // The lower bound covers a clock that reads earlier than the start. 65300 ms make 65 s,
        // shown as 1:05; minutes are not split into hours, so 3600 s read 60:00.
        const qint64 segundos = std::max<qint64>(0, (relogio::agoraMs() - d.inicioMs()) / 1000);
        _pilula->setText(u"● "_s + QString::number(segundos / 60) + u':' +
                         QStringLiteral("%1").arg(segundos % 60, 2, 10, QLatin1Char('0')));
        _pilula->setStyleSheet(
            u"QLabel { color: white; background: %1; border-radius: 9px; padding: 1px 7px; }"_s.arg(
                tema::css(vermelho)));
        _pilula->setVisible(!_grande);
        // This method runs again on every tick, so the timer is started only when idle.
        if (!_segundos->ativo()) _segundos->iniciar(1000);
    } else {
        _segundos->parar();
        _pilula->hide();
        _botao->setStyleSheet(QString());
        _botao->setIcon(recursos::iconeDaInterface(transcrevendo ? u"relogio"_s : u"microfone"_s,
                                                   cores.naSuperficieVariante));
        _botao->setToolTip(transcrevendo ? idioma::t(u"Transcrevendo..."_s)
                                         : idioma::t(u"Falar em vez de digitar"_s));
    }
    // Disabled during its own transcription and while another owner records.
    _botao->setEnabled(!transcrevendo && !(d.gravando() && !meu));
}
