/*
 * Shows the companions as clickable rows and runs the changes chosen from each row's menu.
 * ItensDasSinapses listens to the shared state and, on a change, compares what its rows should
 * show with what they were built from: equal means the rows just receive the new data, different
 * means they are rebuilt. Each ItemDaSinapse holds its own copy of the companion and a watcher
 * shared through VigiaDoHumor::compartilhado, which feeds both the figure and the status dot. Its
 * menu is a coroutine that can outlast the row, so it works on copies and checks a QPointer after
 * waiting. Changes go to the state, whose notice leads back to the list.
 */
#include "ui/sinapses/itens_das_sinapses.h"

#include "core/base/assincrono.h"
#include "core/base/json.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "sinapses/sinapses_estado.h"
#include "sinapses/vigia_do_humor.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/tema.h"
#include "ui/equipe/com_menu_de_contexto.h"
#include "ui/sinapses/mascote_da_sinapse.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kTag = u"[sinapses] item: "_s;

// The moods that turn the dot blue in ponto(). relogio here is a value of the mood enum, not the
// clock namespace.
bool ocupado(HumorDaSinapse h) {
    return h == HumorDaSinapse::pensando || h == HumorDaSinapse::digitando ||
           h == HumorDaSinapse::concentrado || h == HumorDaSinapse::relogio;
}

} // namespace

// The strings are taken by value because a coroutine keeps its parameters across the wait, whereas
// references could dangle. `contexto` is used before the wait and not after it, so it may
// disappear meanwhile. A dialog destroyed with its window counts as a refusal.
QCoro::Task<bool> item_da_lista::confirmarNoDialogo(QWidget* contexto, QString titulo, QString texto,
                                                    QString nao, QString sim) {
    QPointer<QDialog> dialogo = new QDialog(contexto ? contexto->window() : nullptr);
    dialogo->setObjectName(u"sinapse-confirmar"_s);
    const tema::Cores& c = tema::atual().cores();
    componentes::montarConfirmacao(dialogo, titulo, texto, c.primaria,
                                   nao.isEmpty() ? idioma::t(u"Cancelar"_s) : nao,
                                   sim.isEmpty() ? idioma::t(u"Confirmar"_s) : sim, "preenchido");
    dialogo->open();
    co_await qCoro(dialogo.data(), &QDialog::finished);
    if (!dialogo) co_return false;
    // Read before the dialog is scheduled for deletion.
    const bool aceito = dialogo->result() == QDialog::Accepted;
    dialogo->deleteLater();
    co_return aceito;
}

void item_da_lista::erroDaSinapse(QWidget* contexto, const std::exception_ptr& falha) {
    if (contexto) AvisoNoTopo::avisarNoTopo(contexto, sinapses_estado::mensagemDeErroDaSinapse(falha));
}

// The watcher is obtained from the members, not from the parameters, which have been moved from by
// then. This relies on _sinapse and _servicos being declared before _vigia in the class.
ItemDaSinapse::ItemDaSinapse(Zerudad sinapse, ServicosDaPersonalizacao servicos, QWidget* pai)
    : QWidget(pai), _sinapse(std::move(sinapse)), _servicos(std::move(servicos)),
      _vigia(&VigiaDoHumor::compartilhado(_servicos.estado, _sinapse)) {
    setObjectName(u"sinapse-item-"_s + _sinapse.id);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(40);
    // A replaceable default: whoever assigns another function answers the confirmation without a
    // dialog. Leaving out the button labels selects the standard ones.
    confirmar = [](QWidget* contexto, QString titulo, QString texto) {
        return item_da_lista::confirmarNoDialogo(contexto, std::move(titulo), std::move(texto));
    };
    const tema::Cores& c = tema::atual().cores();
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(12, 0, 12, 0);
    linha->setSpacing(10);
    auto* figura = new MascoteDaSinapse(_sinapse.aparencia, HumorDaSinapse::neutro, kFigura);
    // Clicks on the figure go to the row, which is what opens the companion.
    figura->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Set before seguir(), which applies the current mood at once; with reduced motion that first
    // change must not fade. The setting is read once, when the row is built.
    figura->definirMovimentoReduzido(_servicos.movimentoReduzido && _servicos.movimentoReduzido());
    figura->seguir(*_vigia);
    linha->addWidget(figura);
    // The name is the companion's own: plain, one line, cut with an ellipsis.
    auto* nome = componentes::textoSimples(QString(), tema::Papel::corpo, c.naSuperficie);
    nome->setObjectName(u"sinapse-item-nome"_s);
    // The label is created empty first because its own font is needed to measure the cut. A name
    // wider than 170 pixels is shortened here and the tooltip carries it in full.
    nome->setText(nome->fontMetrics().elidedText(_sinapse.nome, Qt::ElideRight, 170));
    nome->setToolTip(componentes::dicaLiteral(_sinapse.nome));
    linha->addWidget(nome, 1);
    // Leaves room for the dot that paintEvent() draws. With the right margin of 12 the name ends
    // at least 24 pixels from the edge, and the dot takes the stretch from 19 to 12.
    linha->addSpacing(12);
    // The dot follows the engine's mood; a paused companion stays grey.
    connect(_vigia.data(), &VigiaDoHumor::mudou, this, [this] { update(); });
}

// Being paused wins over the mood, so a paused companion does not turn blue. If the watcher is
// gone the answer is "ativa".
QString ItemDaSinapse::ponto() const {
    if (_sinapse.estado == u"pausada") return u"pausada"_s;
    return _vigia && ocupado(_vigia->humor()) ? u"ocupada"_s : u"ativa"_s;
}

void ItemDaSinapse::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QString estado = ponto();
    const QColor cor = estado == u"pausada"   ? QColor(0x9E, 0x9E, 0x9E)
                       : estado == u"ocupada" ? QColor(0x21, 0x96, 0xF3)
                                              : QColor(0x4C, 0xAF, 0x50);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    // The division by 2.0 keeps the half pixel: in a row 40 high the dot starts at 16.5 and is
    // exactly centred.
    p.drawEllipse(QRectF(width() - 12 - 7, (height() - 7) / 2.0, 7, 7));
}

// Opening on release, with the position checked, lets the person cancel by dragging off the row
// before letting go.
void ItemDaSinapse::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _servicos.abrirSinapse)
        _servicos.abrirSinapse(_sinapse.id);
}

// Each wait below can outlive the row, since a rebuild of the list may remove it. `eu` is
// therefore tested before members are used again.
QCoro::Task<> ItemDaSinapse::menu(QPoint global) {
    QPointer<ItemDaSinapse> eu(this);
    // The decision is made on the companion as it was when the menu opened.
    const Zerudad sinapse = _sinapse;
    const bool pausada = sinapse.estado == u"pausada";
    // The last field of each entry is the value the menu returns, compared below.
    const QList<largura::ItemDoPonteiro> itens = {
        {u"editar"_s, false, idioma::t(u"Renomear"_s), u"nome"_s},
        {u"parar"_s, false, pausada ? idioma::t(u"Retomar"_s) : idioma::t(u"Pausar"_s), u"pausa"_s},
        {u"regenerar"_s, false, idioma::t(u"Reiniciar"_s), u"reiniciar"_s},
        {u"cancelar"_s, true, idioma::t(u"Excluir"_s), u"excluir"_s},
    };
    const std::optional<QVariant> valor = co_await largura::menuNoPonteiro(this, global, itens);
    if (!eu || !valor) co_return;
    const QString escolha = valor->toString();
    // Copied into the coroutine so that the state can still be reached if the row is deleted
    // during a later wait.
    ServicosDaPersonalizacao servicos = _servicos;
    // Renaming opens the companion's editor and ends here, without passing through the
    // confirmation.
    if (escolha == u"nome") {
        co_await personalizar::personalizarSinapse(this, sinapse, servicos);
        co_return;
    }
    QString titulo;
    QString texto = idioma::t(u"Você pode mudar esta escolha depois."_s);
    if (escolha == u"excluir") {
        titulo = idioma::t(u"Excluir Zerudad?"_s);
        texto = idioma::t(u"A configuração desta Zerudad será apagada."_s);
    } else if (escolha == u"reiniciar") {
        titulo = idioma::t(u"Reiniciar Zerudad?"_s);
        texto = idioma::t(u"Limpa a atividade, os resultados pendentes e os objetivos concluídos."_s);
    } else {
        titulo = pausada ? idioma::t(u"Retomar Zerudad?"_s) : idioma::t(u"Pausar Zerudad?"_s);
    }
    // Pausing and resuming share the value "pausa". `pausada`, fixed when the menu opened, picks
    // both the question asked here and the call made below, so what runs is what the person
    // confirmed even if the state changed in between.
    const bool sim = co_await confirmar(this, titulo, texto);
    if (!eu || !sim) co_return;
    SinapsesEstado& estado = servicos.estado;
    try {
        if (escolha == u"excluir")
            co_await estado.excluir(sinapse.id);
        else if (escolha == u"reiniciar")
            co_await estado.reiniciar(sinapse.id);
        else if (pausada)
            co_await estado.retomar(sinapse.id);
        else
            co_await estado.pausar(sinapse.id);
    } catch (...) {
        // A failure after the entry went is dropped.
        if (eu) item_da_lista::erroDaSinapse(eu, std::current_exception());
    }
}

ItensDasSinapses::ItensDasSinapses(ServicosDaPersonalizacao servicos, QWidget* pai)
    : QWidget(pai), _servicos(std::move(servicos)) {
    setObjectName(u"sinapse-itens"_s);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(0);
    // When adiarAteSoltar() returns true, the rebuild is left to the callback it was given;
    // otherwise it happens right away. Either way _montar() reads the state when it runs, not when
    // the signal came.
    connect(&_servicos.estado.avisos(), &AvisosDasSinapses::mudou, this, [this] {
        if (!componentes::adiarAteSoltar(this, this, [this] { _montar(); })) _montar();
    });
    _montar();
}

// The search is recursive because each entry sits inside a ComMenuDeContexto rather than directly
// under this widget.
QList<ItemDaSinapse*> ItensDasSinapses::itens() const {
    return findChildren<ItemDaSinapse*>();
}

void ItensDasSinapses::_montar() {
    const SinapsesEstado& estado = _servicos.estado;
    // Hidden, it takes no room in the drawer; a list of its own is shown by its owner.
    const bool mostrar = estado.temConta() && estado.preferenciasAtuais().mostrarNaLista;
    const QList<Zerudad>& todas = estado.todas();
    // With five companions the first three are used; with the list hidden, none.
    const qsizetype quantas = mostrar ? std::min<qsizetype>(kMaisItens, todas.size()) : 0;
    // The state changes with every routine, goal, activity or load; the entries are built again
    // only when what they show does, so a menu or confirmation open on one stays open.
    QStringList mostrado{mostrar ? u"1"_s : u"0"_s};
    for (qsizetype i = 0; i < quantas; ++i)
        mostrado << todas[i].id << todas[i].nome << todas[i].estado << json::texto(todas[i].aparencia.toJson());
    // Before the first build _mostrado is empty and equals nothing, so that build always goes
    // ahead. On a match the rows stay, but each gets the current companion, matched by id, because
    // other fields may have changed.
    if (mostrado == _mostrado) {
        const QList<ItemDaSinapse*> atuais = itens();
        for (ItemDaSinapse* item : atuais)
            for (qsizetype i = 0; i < quantas; ++i)
                if (todas[i].id == item->sinapse().id) item->atualizar(todas[i]);
        return;
    }
    _mostrado = mostrado;
    // takeAt() hands over the layout item, and deleting that does not delete the widget, which is
    // dealt with separately.
    while (QLayoutItem* item = _coluna->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
    // Calling setVisible(true) on a widget without a parent would open it as a window of its own.
    if (parentWidget()) setVisible(mostrar);
    if (!mostrar) return;
    if (todas.isEmpty()) {
        const tema::Cores& c = tema::atual().cores();
        auto* criar = new QPushButton(idioma::t(u"Criar sua Zerudad"_s));
        criar->setObjectName(u"sinapse-criar"_s);
        criar->setIcon(recursos::iconeDaInterface(u"brilhos"_s, c.primaria));
        criar->setIconSize({20, 20});
        criar->setFlat(true);
        criar->setCursor(Qt::PointingHandCursor);
        criar->setStyleSheet(u"QPushButton { color: %1; text-align: left; padding: 7px 12px; border: none;"
                             " border-radius: 10px; } QPushButton:hover { background: %2; }"_s.arg(
                                 tema::css(c.naSuperficie), tema::css(c.hover)));
        // An empty Zerudad is passed since there is no companion yet.
        connect(criar, &QPushButton::clicked, this, [this] {
            assincrono::soltar(personalizar::personalizarSinapse(this, Zerudad{}, _servicos), kTag);
        });
        auto* margem = new QWidget;
        auto* h = new QHBoxLayout(margem);
        h->setContentsMargins(6, 0, 6, 0);
        h->addWidget(criar);
        _coluna->addWidget(margem);
        return;
    }
    for (qsizetype i = 0; i < quantas; ++i) {
        auto* item = new ItemDaSinapse(todas[i], _servicos);
        QPointer<ItemDaSinapse> alvo(item);
        // The handler holds a QPointer, so a menu request arriving after the entry was deleted
        // does nothing.
        _coluna->addWidget(new ComMenuDeContexto(item, [alvo](QPoint global) {
            if (alvo) assincrono::soltar(alvo->menu(global), kTag);
        }));
    }
}
