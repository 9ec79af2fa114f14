/*
 * Builds two groups of settings switches whose displayed state comes from the services, not from
 * the clicks. A click asks a service for a change, and a _mostrar method then reads the stored
 * values back into the controls. The background switches go through mudar, which allows one change
 * at a time and reports failures; the companion settings write a preference and wait for the
 * state's change signal to redraw. The first group is embedded in the second but keeps its own
 * busy flag.
 */
#include "ui/sinapses/ajustes_das_sinapses.h"

#include "core/base/assincrono.h"
#include "core/desktop/inicio_com_sistema.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "sinapses/sinapses_estado.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kTag = u"[sinapses] ajustes: "_s;

// A row: the title over its subtitle, and the control at the end.
QWidget* linha(const QString& titulo, const QString& subtitulo, QWidget* controle, const QString& nome) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(nome);
    auto* fila = new QHBoxLayout(w);
    fila->setContentsMargins(0, 6, 0, 6);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    QLabel* t = componentes::textoSimples(titulo, 14, c.naSuperficie);
    t->setWordWrap(true);
    textos->addWidget(t);
    if (!subtitulo.isEmpty()) {
        QLabel* s = componentes::textoSimples(subtitulo, 12, c.naSuperficieVariante);
        s->setWordWrap(true);
        textos->addWidget(s);
    }
    fila->addLayout(textos, 1);
    // A null control gives a row of text only, as the presence row uses.
    if (controle) fila->addWidget(controle, 0, Qt::AlignVCenter);
    return w;
}

Interruptor* interruptor(const QString& nome) {
    auto* i = new Interruptor;
    i->setObjectName(nome);
    i->setCheckable(true);
    return i;
}

} // namespace

SegundoPlanoDaSinapse::SegundoPlanoDaSinapse(ServicosDoSegundoPlano servicos, QWidget* pai)
    : QWidget(pai), _servicos(servicos) {
    setObjectName(u"sinapse-segundo-plano"_s);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    _inicio = interruptor(u"sinapse-iniciar-com-sistema"_s);
    // The desktop's own word: on this system login items are the session's autostart.
    coluna->addWidget(linha(idioma::t(u"Iniciar com o sistema"_s), idioma::t(u"Só neste computador"_s),
                            _inicio, u"sinapse-linha-iniciar"_s));
    _bandeja = interruptor(u"sinapse-fechar-na-bandeja"_s);
    coluna->addWidget(linha(idioma::t(u"Continuar rodando em segundo plano ao fechar a janela"_s),
                            idioma::t(u"Só neste computador"_s), _bandeja, u"sinapse-linha-bandeja"_s));
    // The clicked signal comes from the user, not from setChecked, so _mostrar can set the
    // switches without starting another change.
    connect(_inicio, &QAbstractButton::clicked, this, [this](bool ligar) {
        // The change captures the service, not this widget, so it can finish after the page is
        // gone. mudar holds the function by value in its own frame, which keeps these captures
        // alive across the wait.
        InicioComSistema* inicio = &_servicos.inicio;
        assincrono::soltar(mudar([inicio, ligar]() -> QCoro::Task<> { co_await inicio->definir(ligar); }),
                           kTag);
    });
    connect(_bandeja, &QAbstractButton::clicked, this, [this](bool ligar) {
        Store* store = &_servicos.store;
        assincrono::soltar(mudar([store, ligar]() -> QCoro::Task<> {
                               // A refused write comes back as false; throwing turns it into the
                               // failure that mudar reports.
                               if (!co_await store->setFecharNaBandeja(ligar))
                                   throw std::runtime_error("fechar_na_bandeja não gravado");
                           }),
                           kTag);
    });
    connect(&_servicos.inicio, &InicioComSistema::mudou, this, [this] { _mostrar(); });
    _mostrar();
}

// Overwrites whatever the click left on the switch. With a stored value of off, a click checks the
// switch, the first call from mudar sets it back to off and disabled, and the last call shows on
// only if the service now holds on.
void SegundoPlanoDaSinapse::_mostrar() {
    _inicio->setChecked(_servicos.inicio.ativo());
    _bandeja->setChecked(_servicos.store.fecharNaBandeja());
    _inicio->setEnabled(!_ocupado);
    _bandeja->setEnabled(!_ocupado);
}

QCoro::Task<> SegundoPlanoDaSinapse::mudar(std::function<QCoro::Task<>()> acao) {
    // A change asked for while another runs is dropped, not queued.
    if (_ocupado) co_return;
    QPointer<SegundoPlanoDaSinapse> eu(this);
    _ocupado = true;
    _mostrar();
    bool falhou = false;
    try {
        co_await acao();
    } catch (...) {
        // Only noted here: the widget may already be gone, so the notice has to wait for the check
        // below.
        falhou = true;
    }
    // Nothing of this object may be touched after the wait until this check has passed.
    if (!eu) co_return;
    if (falhou)
        AvisoNoTopo::avisarNoTopo(this, idioma::t(u"Não foi possível mudar agora. Tente novamente."_s));
    _ocupado = false;
    _mostrar();
}

AjustesDasSinapses::AjustesDasSinapses(ServicosDoSegundoPlano segundoPlano, SinapsesEstado& estado,
                                       QWidget* pai)
    : QWidget(pai), _estado(estado) {
    setObjectName(u"ajustes-das-sinapses"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    _naLista = interruptor(u"sinapse-mostrar-na-lista"_s);
    coluna->addWidget(linha(idioma::t(u"Mostrar na lista"_s), idioma::t(u"Em todos os seus aparelhos"_s),
                            _naLista, u"sinapse-linha-lista"_s));
    // Sets one preference and does not redraw here; the switch is brought in line with the stored
    // value when the state announces a change.
    connect(_naLista, &QAbstractButton::clicked, this,
            [this](bool ligado) { _estado.preferencias({.mostrarNaLista = ligado}); });
    coluna->addWidget(linha(idioma::t(u"Presença das Sinapses"_s),
                            idioma::t(u"Escolha onde cada Zerudad aparece em Personalizar › Presença."_s),
                            nullptr, u"sinapse-linha-presenca"_s));
    QLabel* nota = componentes::textoSimples(
        idioma::t(u"Desligar o mascote vale em todos os seus aparelhos."_s), 12, c.naSuperficieVariante);
    nota->setWordWrap(true);
    coluna->addWidget(nota);
    coluna->addWidget(new SegundoPlanoDaSinapse(segundoPlano));
    _olhos = interruptor(u"sinapse-olhos-cursor"_s);
    coluna->addWidget(linha(idioma::t(u"Olhos acompanham o cursor"_s), idioma::t(u"Só neste computador"_s),
                            _olhos, u"sinapse-linha-olhos"_s));
    connect(_olhos, &QAbstractButton::clicked, this,
            [this](bool ligado) { _estado.preferencias({.seguirMouse = ligado}); });
    _qual = new QWidget;
    _qual->setObjectName(u"sinapse-linha-qual"_s);
    auto* qual = new QVBoxLayout(_qual);
    qual->setContentsMargins(0, 6, 0, 6);
    qual->addWidget(componentes::textoSimples(idioma::t(u"Qual mascote aparece"_s), 14, c.naSuperficie));
    _escolhida = new QComboBox;
    _escolhida->setObjectName(u"sinapse-escolhida"_s);
    // The activated signal fires for the user's choice only, so refilling the list in _mostrar
    // writes nothing back. The item's data is the id, which keeps companions with equal names
    // apart.
    connect(_escolhida, &QComboBox::activated, this, [this](int i) {
        _estado.preferencias({.mascoteEscolhida = _escolhida->itemData(i).toString()});
    });
    qual->addWidget(_escolhida);
    coluna->addWidget(_qual);
    connect(&_estado.avisos(), &AvisosDasSinapses::mudou, this, [this] { _mostrar(); });
    // Comes last because it needs every control to exist, and _qual to be in the layout already:
    // showing it without a parent would open it as a separate window.
    _mostrar();
}

void AjustesDasSinapses::_mostrar() {
    const PreferenciasDasSinapses& p = _estado.preferenciasAtuais();
    _naLista->setChecked(p.mostrarNaLista);
    _olhos->setChecked(p.seguirMouse);
    const QList<Zerudad>& todas = _estado.todas();
    _qual->setVisible(!todas.isEmpty());
    // The list is rebuilt on each change; without clearing it, the companions would be added
    // again.
    _escolhida->clear();
    // Names are the companions' own: a combo box shows them as plain text.
    for (const Zerudad& s : todas)
        _escolhida->addItem(s.nome.trimmed().isEmpty() ? s.id : s.nome, s.id);
    // findData gives -1 for an id that is not in the list, and max turns that into 0, the first
    // entry. With no chosen companion the box also stays on the first entry, which Qt selects when
    // an empty box is filled.
    if (const std::optional<Zerudad> e = _estado.escolhida())
        _escolhida->setCurrentIndex(std::max(0, _escolhida->findData(e->id)));
}
