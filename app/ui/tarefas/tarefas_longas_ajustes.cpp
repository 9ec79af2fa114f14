// The long tasks page's settings sections that decide how much of the computer long tasks take:
// the capabilities of the open conversation, the profiles card, and the advanced section with the
// policy card and the local resources card; the SSH host's measure, the isolation diagnostic and
// the one path that saves a limit or a profile and then applies it to running work.

#include "ui/tarefas/tarefas_longas_ajustes.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/projetos/projeto.h"
#include "core/ssh/cliente_ssh.h"
#include "core/tarefas/tarefas.h"
#include "core/tarefas/tarefas_ssh.h"
#include "core/terminal/terminal.h"
#include "core/texto/formatos.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/fluxo.h"
#include "ui/base/tema.h"
#include "ui/tarefas/executores_externos.h"
#include "ui/tarefas/tarefas_longas_textos.h"

#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarefas_longas_ajustes {

// Puts the stored value among the offered ones so that its menu can select it. With 75, the list
// 50, 60, 70, 80, 90, 100 gains an entry between 70 and 80; with 80 it stays as it was.
QList<qint64> comValorAtual(QList<qint64> oferecidos, qint64 atual) {
    oferecidos << atual;
    // `std::unique` removes neighbouring duplicates only, so the sort has to come first.
    std::sort(oferecidos.begin(), oferecidos.end());
    oferecidos.erase(std::unique(oferecidos.begin(), oferecidos.end()), oferecidos.end());
    return oferecidos;
}

// The choices a field's menu offers. The two counts from 1 to 8 already cover their whole accepted
// range, so the current value is merged just into the other lists, whose steps leave gaps.
QList<qint64> valoresDoCampo(CampoRecursoTarefaLonga campo, qint64 atual) {
    switch (campo) {
    case CampoRecursoTarefaLonga::simultaneas:
    case CampoRecursoTarefaLonga::processosLocais:
        return {1, 2, 3, 4, 5, 6, 7, 8};
    case CampoRecursoTarefaLonga::processosPorTarefa:
        return comValorAtual({4, 8, 16, 32, 64, 128, 256, 512}, atual);
    case CampoRecursoTarefaLonga::memoria:
        return comValorAtual({512, 1024, 2048, 4096, 8192, 16384, 32768, 65536}, atual);
    case CampoRecursoTarefaLonga::cpu:
        return comValorAtual({50, 60, 70, 80, 90, 100}, atual);
    case CampoRecursoTarefaLonga::reservaDisco:
        return comValorAtual({512, 1024, 2048, 5120, 10240, 20480, 51200}, atual);
    }
    // Reached by a value outside the cases above; the menu would then have no items. A new field
    // needs a case here and in the other switches over this enum.
    return {};
}

// In minutes: the fixed choices run from 2 to 48 hours.
QList<qint64> duracoesOferecidas(qint64 atual) {
    return comValorAtual({120, 240, 480, 720, 1440, 2880}, atual);
}

// In cents. The 0 is a real choice, shown by `textoDoOrcamento` as having no additional ceiling.
QList<qint64> orcamentosOferecidos(qint64 atual) {
    return comValorAtual({0, 1000, 2500, 5000, 10000}, atual);
}

QString textoDaDuracao(qint64 minutos) {
    // Negative input is shown as zero. The minutes are padded to two digits: 125 gives "2h 05min"
    // and 1440 gives "24h 00min".
    const qint64 m = std::max<qint64>(0, minutos);
    // Units written the same in every language, as the mission central's durations.
    return u"%1h %2min"_s.arg(m / 60).arg(m % 60, 2, 10, QChar(u'0'));
}

QString textoDoTamanho(qint64 mb) {
    // Below 1 GB the number stays in MB, so 512 gives "512 MB". From there a decimal is written
    // only when needed: 2048 is shown as 2 GB and 1536 as one and a half.
    if (mb < 1024) return u"%1 MB"_s.arg(mb);
    const bool inteiro = mb % 1024 == 0;
    return formatos::formatarNumero(double(mb) / 1024.0, inteiro ? 0 : 1) + u" GB"_s;
}

QString textoDaCpu(qint64 percentual) {
    // A limit of 100 or more is worded as no additional ceiling; 80 gives "80%".
    if (percentual >= 100) return idioma::t(u"Sem teto adicional"_s);
    return u"%1%"_s.arg(percentual);
}

QString textoDoOrcamento(qint64 centavos) {
    // Zero and negative amounts both mean that no ceiling is added.
    if (centavos <= 0) return idioma::t(u"Sem teto adicional"_s);
    return formatos::formatarDinheiro(double(centavos));
}

// Picks the wording by the field's unit. The three counts fall to the default and are written as
// plain numbers.
QString textoDoValor(CampoRecursoTarefaLonga campo, qint64 valor) {
    switch (campo) {
    case CampoRecursoTarefaLonga::memoria:
    case CampoRecursoTarefaLonga::reservaDisco:
        return textoDoTamanho(valor);
    case CampoRecursoTarefaLonga::cpu:
        return textoDaCpu(valor);
    default:
        return QString::number(valor);
    }
}

QString rotuloDoCampo(CampoRecursoTarefaLonga campo) {
    switch (campo) {
    case CampoRecursoTarefaLonga::simultaneas:
        return idioma::t(u"Missões simultâneas"_s);
    case CampoRecursoTarefaLonga::processosLocais:
        return idioma::t(u"Processos simultâneos"_s);
    case CampoRecursoTarefaLonga::processosPorTarefa:
        return idioma::t(u"Processos por tarefa"_s);
    case CampoRecursoTarefaLonga::memoria:
        return idioma::t(u"Memória por tarefa"_s);
    case CampoRecursoTarefaLonga::cpu:
        return idioma::t(u"CPU por tarefa"_s);
    case CampoRecursoTarefaLonga::reservaDisco:
        return idioma::t(u"Reserva de disco"_s);
    }
    return QString();
}

// The inclusive bounds a new value must respect before it is saved. They are wider than the menus:
// memory is accepted from 256 MB while its fixed choices begin at 512, and CPU from 1 % while its
// choices begin at 50.
FaixaDoCampo faixaDoCampo(CampoRecursoTarefaLonga campo) {
    switch (campo) {
    case CampoRecursoTarefaLonga::simultaneas:
    case CampoRecursoTarefaLonga::processosLocais:
        return {1, 8};
    case CampoRecursoTarefaLonga::processosPorTarefa:
        return {4, 512};
    case CampoRecursoTarefaLonga::memoria:
        return {256, 65'536};
    case CampoRecursoTarefaLonga::cpu:
        return {1, 100};
    case CampoRecursoTarefaLonga::reservaDisco:
        return {256, 51'200};
    }
    return {0, 0};
}

// Empty means the value is accepted; otherwise the result is the refusal to show. Both bounds are
// valid values, so 4 and 512 pass for processes per task while 3 and 513 do not.
std::optional<QString> foraDaFaixa(CampoRecursoTarefaLonga campo, qint64 valor) {
    const FaixaDoCampo f = faixaDoCampo(campo);
    if (valor >= f.minimo && valor <= f.maximo) return std::nullopt;
    // CPU bounds are written directly as percentages, because `textoDoValor` would turn the upper
    // bound of 100 into the wording for no additional ceiling and the range would make no sense.
    const auto texto = [campo](qint64 v) {
        return campo == CampoRecursoTarefaLonga::cpu ? u"%1%"_s.arg(v) : textoDoValor(campo, v);
    };
    // The template is translated with its placeholders still in it, so a translation may put the
    // field and the bounds in another order.
    return idioma::t(u"{campo}: escolha um valor de {minimo} a {maximo}. Nada foi alterado."_s)
        .replace(u"{campo}"_s, rotuloDoCampo(campo))
        .replace(u"{minimo}"_s, texto(f.minimo))
        .replace(u"{maximo}"_s, texto(f.maximo));
}

// Reads any limit as one integer type, so that menus and texts can treat all fields alike.
qint64 valorDe(const LimitesTarefaLonga& l, CampoRecursoTarefaLonga campo) {
    switch (campo) {
    case CampoRecursoTarefaLonga::simultaneas:
        return l.simultaneas;
    case CampoRecursoTarefaLonga::processosLocais:
        return l.processosLocais;
    case CampoRecursoTarefaLonga::processosPorTarefa:
        return l.processosPorTarefa;
    case CampoRecursoTarefaLonga::memoria:
        return l.memoriaMb;
    case CampoRecursoTarefaLonga::cpu:
        return l.cpuPercentual;
    case CampoRecursoTarefaLonga::reservaDisco:
        return l.reservaDiscoMb;
    }
    return 0;
}

// Decides the badge of a field by comparing the current limits with the recommended ones. Memory
// is compared as a total: 4096 MB for 3 missions is 12288 and exceeds a recommended 4096 for 2,
// which is 8192, although the amount per mission is the same. Equal values count as light use.
bool usoIntenso(CampoRecursoTarefaLonga campo, const LimitesTarefaLonga& cur, const LimitesTarefaLonga& rec) {
    switch (campo) {
    case CampoRecursoTarefaLonga::simultaneas:
        return cur.simultaneas > rec.simultaneas;
    case CampoRecursoTarefaLonga::processosLocais:
        return cur.processosLocais > rec.processosLocais;
    case CampoRecursoTarefaLonga::processosPorTarefa:
        return cur.processosPorTarefa > rec.processosPorTarefa;
    case CampoRecursoTarefaLonga::memoria:
        // The memory of every mission at once, against the recommended total.
        return cur.memoriaMb * cur.simultaneas > rec.memoriaMb * rec.simultaneas;
    // The recommendation plays no part here: one mission at 60 % is intense, two at 25 % reach
    // exactly 50 and are not. The product is widened to 64 bits before multiplying.
    case CampoRecursoTarefaLonga::cpu:
        // A fixed bound: half of the computer for all missions together.
        return qint64(cur.cpuPercentual) * cur.simultaneas > 50;
    // The comparison is reversed for disk, since a smaller reserve leaves the computer with less
    // free space.
    case CampoRecursoTarefaLonga::reservaDisco:
        return cur.reservaDiscoMb < rec.reservaDiscoMb;
    }
    return false;
}

// Sums up the limits in one line. CPU is the total of all simultaneous tasks, so 2 tasks at 40 %
// read as 80 %, while memory stays per task, so 1536 MB reads as one and a half GB.
QString resumoDoPerfil(const LimitesTarefaLonga& l, const HardwareTarefaLonga& h) {
    QStringList partes;
    partes << idioma::t(u"Tarefas simultâneas: {n}"_s).replace(u"{n}"_s, QString::number(l.simultaneas));
    partes << idioma::t(u"CPU: {n}%"_s)
                  .replace(u"{n}"_s, QString::number(qint64(l.simultaneas) * l.cpuPercentual));
    // The core count of unmeasured hardware is an assumption, so it is left out instead of being
    // presented as a fact.
    if (h.medido)
        partes << idioma::t(u"Núcleos lógicos: {n}"_s).replace(u"{n}"_s, QString::number(h.nucleos));
    partes << idioma::t(u"Memória por tarefa: {n} GB"_s)
                  .replace(u"{n}"_s, formatos::formatarNumero(double(l.memoriaMb) / 1024.0, 1));
    return partes.join(u" · "_s);
}

// An SSH host changes the label of the recommended profile alone; the other three read the same on
// both sides.
QString rotuloDoPerfil(PerfilTarefaLonga perfil, bool noHostSsh) {
    switch (perfil) {
    case PerfilTarefaLonga::recomendado:
        return noHostSsh ? idioma::t(u"Recomendado para o host SSH"_s)
                         : idioma::t(u"Recomendado para este PC"_s);
    case PerfilTarefaLonga::foco:
        return idioma::t(u"Modo foco"_s);
    case PerfilTarefaLonga::maximo:
        return idioma::t(u"Máximo"_s);
    case PerfilTarefaLonga::personalizado:
        return idioma::t(u"Personalizado"_s);
    }
    return QString();
}

namespace {

// Not translated, unlike `rotuloDoCampo`: these names become part of object names such as
// "campo-cpu" and "selo-cpu", which have to stay the same in every language.
QString nomeDoCampo(CampoRecursoTarefaLonga campo) {
    switch (campo) {
    case CampoRecursoTarefaLonga::simultaneas:
        return u"simultaneas"_s;
    case CampoRecursoTarefaLonga::processosLocais:
        return u"processos-locais"_s;
    case CampoRecursoTarefaLonga::processosPorTarefa:
        return u"processos-por-tarefa"_s;
    case CampoRecursoTarefaLonga::memoria:
        return u"memoria"_s;
    case CampoRecursoTarefaLonga::cpu:
        return u"cpu"_s;
    case CampoRecursoTarefaLonga::reservaDisco:
        return u"reserva-disco"_s;
    }
    return QString();
}

// Also untranslated; it names the profile chips and takes part in the settings signature and in
// the key of the advanced section.
QString nomeDoPerfil(PerfilTarefaLonga perfil) {
    return perfil_tarefa_longa::nome(perfil);
}

// The muted, wrapping text used for help and explanations. Wrapping lets a long translation grow
// downwards instead of widening the page.
QLabel* linhaMuda(const QString& texto, double tamanho = 12) {
    QLabel* l = componentes::textoSimples(texto, tamanho, tema::atual().cores().naSuperficieVariante);
    l->setWordWrap(true);
    return l;
}

// A drop-down the mouse wheel leaves alone: turning the wheel over it scrolls the page, so a
// field never shows a value the person did not choose (nor stored).
class MenuSemRoda : public QComboBox {
protected:
    // An ignored event goes on to the parent widget in Qt, which is how the turn of the wheel
    // reaches the scrolling page.
    void wheelEvent(QWheelEvent* evento) override { evento->ignore(); }
};

// A drop-down of values: each item holds its value as data; `aoEscolher` gets the chosen value
// when the person picks one other than the value shown.
QComboBox* menuDeValores(const QString& nome, const QList<std::pair<QVariant, QString>>& itens,
                         const QVariant& atual, std::function<void(QVariant)> aoEscolher) {
    auto* caixa = new MenuSemRoda;
    caixa->setObjectName(u"campo-"_s + nome);
    // The width follows a minimum of 8 characters instead of the longest item, so a long choice
    // does not force its grid cell wider.
    caixa->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    caixa->setMinimumContentsLength(8);
    caixa->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    caixa->setCursor(Qt::PointingHandCursor);
    for (const auto& [valor, texto] : itens)
        caixa->addItem(texto, valor);
    // `findData` gives -1 when the value is not among the items, and the first item is then
    // selected. Lists made by `comValorAtual` contain the current value, so this concerns the
    // menus with fixed texts.
    caixa->setCurrentIndex(std::max(0, caixa->findData(atual)));
    // `activated` comes from the person's choice and not from `setCurrentIndex`, so filling the
    // menu writes nothing. `atual` is the value captured when the menu was built, and the
    // connection ends with the menu itself.
    QObject::connect(caixa, &QComboBox::activated, caixa, [caixa, atual, aoEscolher](int indice) {
        const QVariant valor = caixa->itemData(indice);
        // An empty choice, or the value already shown, changes nothing.
        if (!valor.isValid() || valor == atual) return;
        aoEscolher(valor);
    });
    return caixa;
}

// One field of the policy grid: the label, the drop-down filling its cell and the help line.
QWidget* campoDaGrade(const QString& rotulo, QWidget* controle, const QString& ajuda,
                      QWidget* selo = nullptr) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::xs);
    auto* topo = new QHBoxLayout;
    topo->setSpacing(tema::espaco::p);
    QLabel* r = componentes::textoSimples(rotulo, 12.5, c.naSuperficie, true);
    r->setWordWrap(true);
    topo->addWidget(r, 1);
    // The badge keeps its own width at the right, while the label takes the rest of the row and
    // wraps.
    if (selo) topo->addWidget(selo, 0, Qt::AlignRight | Qt::AlignVCenter);
    v->addLayout(topo);
    v->addWidget(controle);
    if (!ajuda.isEmpty()) v->addWidget(linhaMuda(ajuda, 11.5));
    // Keeps the content at the top when the neighbouring cell of the same row is taller.
    v->addStretch(1);
    return w;
}

// The policy card's grid: two columns, each (width − 12) / 2, from 620 wide; one column below.
class GradeDaPolitica : public QWidget {
public:
    explicit GradeDaPolitica(QList<QWidget*> campos) : _campos(std::move(campos)) {
        setObjectName(u"grade-politica"_s);
        _grade = new QGridLayout(this);
        _grade->setContentsMargins(0, 0, 0, 0);
        _grade->setHorizontalSpacing(12);
        _grade->setVerticalSpacing(12);
        // Begins with one column; the first resize event that reports enough width changes it to
        // two.
        _dispor(false);
    }
    int colunas() const { return _duas ? 2 : 1; }

protected:
    void resizeEvent(QResizeEvent* evento) override {
        QWidget::resizeEvent(evento);
        // The new width comes from the event, and the fields are laid out again only when it
        // crosses the threshold: going from 619 to 620 does, from 700 to 800 does not.
        const bool duas = evento->size().width() >= 620;
        if (duas != _duas) _dispor(duas);
    }

private:
    // Places all the fields for the given number of columns. Index 5 goes to row 2, column 1 when
    // there are two columns and to row 5, column 0 when there is one.
    void _dispor(bool duas) {
        _duas = duas;
        // Each field leaves the grid before it is added at its new cell. `removeWidget` takes it
        // out of the layout without deleting it, and on the first call, with nothing added yet, it
        // changes nothing.
        for (QWidget* w : std::as_const(_campos))
            _grade->removeWidget(w);
        for (qsizetype i = 0; i < _campos.size(); ++i) {
            if (duas)
                _grade->addWidget(_campos[i], int(i / 2), int(i % 2));
            else
                _grade->addWidget(_campos[i], int(i), 0);
        }
        _grade->setColumnStretch(0, 1);
        // With one column the second must lose its stretch, or the empty column would keep half of
        // the width.
        _grade->setColumnStretch(1, duas ? 1 : 0);
    }
    QList<QWidget*> _campos;
    QGridLayout* _grade = nullptr;
    bool _duas = false;
};

// A switch with its title and line; `aoMudar` gets the new value.
QWidget* linhaDeInterruptor(const QString& nome, const QString& titulo, const QString& linha, bool valor,
                            bool habilitado, std::function<void(bool)> aoMudar) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(tema::espaco::m);
    auto* v = new QVBoxLayout;
    v->setSpacing(tema::espaco::xxs);
    QLabel* t =
        componentes::textoSimples(titulo, 13.5, habilitado ? c.naSuperficie : c.naSuperficieVariante, true);
    t->setWordWrap(true);
    v->addWidget(t);
    v->addWidget(linhaMuda(linha));
    h->addLayout(v, 1);
    auto* chave = new Interruptor;
    chave->setObjectName(nome);
    chave->setCheckable(true);
    // Set before the signal is connected, so showing the stored value is not taken for a change
    // and written back. A disabled switch still shows what is stored.
    chave->setChecked(valor);
    chave->setEnabled(habilitado);
    chave->setAccessibleName(titulo);
    QObject::connect(chave, &Interruptor::toggled, chave, [aoMudar](bool v) { aoMudar(v); });
    h->addWidget(chave, 0, Qt::AlignVCenter);
    return w;
}

// A row of the local resources card: an icon, a title and a line.
QWidget* linhaDeRecurso(const QString& nome, const QString& icone, const QColor& corDoIcone,
                        const QString& titulo, const QString& linha) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(nome);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    h->setSpacing(tema::espaco::m);
    h->addWidget(componentes::iconeFixo(icone, corDoIcone, 20), 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    v->setSpacing(tema::espaco::xxs);
    QLabel* t = componentes::textoSimples(titulo, 13.5, c.naSuperficie, true);
    // The inner names are the same in every row; the name of the row itself tells them apart.
    t->setObjectName(u"titulo"_s);
    t->setWordWrap(true);
    v->addWidget(t);
    QLabel* l = linhaMuda(linha);
    l->setObjectName(u"linha"_s);
    v->addWidget(l);
    h->addLayout(v, 1);
    return w;
}

// Asks for confirmation without blocking the event loop: the dialog is opened and the coroutine
// waits for it to finish. Only the accepting button gives true; cancelling or closing gives false.
QCoro::Task<bool> confirmarMaximoNoDialogo(QWidget* dono) {
    // Parented to the owner's window, which may be destroyed during the wait and take the dialog
    // with it; the guarded pointer then becomes null.
    QPointer<QDialog> dialogo = new QDialog(dono ? dono->window() : nullptr);
    dialogo->setObjectName(u"confirmacao-perfil-maximo"_s);
    const tema::Cores& c = tema::atual().cores();
    componentes::montarConfirmacao(
        dialogo, idioma::t(u"Máximo"_s),
        idioma::t(u"Use somente em um computador dedicado. Pode reduzir a resposta dos outros programas."_s),
        c.erro, idioma::t(u"Cancelar"_s), idioma::t(u"Usar perfil"_s), "preenchido");
    dialogo->open();
    const int resultado = co_await qCoro(dialogo.data(), &QDialog::finished);
    // Deletion is deferred because the coroutine may resume from inside the dialog's own
    // `finished` signal.
    if (dialogo) dialogo->deleteLater();
    co_return resultado == QDialog::Accepted;
}

} // namespace

} // namespace tarefas_longas_ajustes

namespace ta = tarefas_longas_ajustes;

// -- Values the sections read.

HardwareTarefaLonga TarefasLongasPage::_hardwareEmUso() const {
    // The SSH host's hardware wins whenever it is set, including the provisional value in use
    // while the host is being measured; without a host it is the hardware kept in the store.
    return _hardwareSsh.value_or(_servicos.store.hardwareTarefaLonga());
}

// The one source of limits for the sections, the field menus and the settings signature, so they
// agree on the hardware the numbers belong to.
LimitesTarefaLonga TarefasLongasPage::limitesDaTelaParaTeste() const {
    return _servicos.store.limitesParaHardware(_hardwareEmUso());
}

// The baseline of the intensity badges: the recommended profile for the hardware in use, whichever
// profile is chosen.
LimitesTarefaLonga TarefasLongasPage::_limitesRecomendados() const {
    return LimitesTarefaLonga::calcular(_hardwareEmUso(), PerfilTarefaLonga::recomendado);
}

// A snapshot of whom and what a limit change is for. Callers take one before an await and compare
// it afterwards: a different owner, account, sync provider, context or SSH connection means that
// the answer belongs to an earlier situation.
IdentidadeDoPerfilTarefaLonga TarefasLongasPage::_identidadeDoPerfil() const {
    IdentidadeDoPerfilTarefaLonga id;
    id.dono = _servicos.store.chaveDoDonoDasTarefas();
    if (const std::optional<ZuAccount>& conta = _servicos.sessaoDaConta.conta()) id.conta = conta->id;
    if (const std::optional<ProviderProfile> sync = _servicos.provedores.provedorDaSincronia()) {
        id.provedorDeSync = sync->id;
        id.enderecoDeSync = sync->baseUrl;
    }
    id.contexto = _contextoAtual();
    // Held as a bare address that does not keep the connection alive; here it serves to tell one
    // connection from another.
    id.clienteSsh = _clienteSsh.get();
    return id;
}

// Gathers the facts about the open conversation and leaves the decision to
// `capacidadesRemotasPara`. Without a conversation each fact is false.
CapacidadesRemotas TarefasLongasPage::_capacidades() const {
    const std::optional<Conversation>& conversa = _aberta.atual();
    if (!conversa)
        return capacidades_remotas::capacidadesRemotasPara(false, false, false, false, false, false);
    // A conversation without a project is not looked up by an empty name. A name that is given may
    // still find nothing, which is why the facts below test `projeto` first.
    const std::optional<Projeto> projeto =
        conversa->projeto.isEmpty() ? std::nullopt : _servicos.projetos.porNome(conversa->projeto);
    bool executorOnline = false;
    if (const std::optional<MissaoLonga> m = _servicos.missoes.daConversa(conversa->id)) {
        const QString id = m->executorId.trimmed();
        if (!id.isEmpty() && _executores) {
            // An executor counts as online once its diagnosis exists and holds capabilities; being
            // listed without them is not enough.
            const auto d = _executores->diagnosticos().constFind(id);
            executorOnline = d != _executores->diagnosticos().constEnd() && d->capacidades.has_value();
        }
    }
    // Here means a project that is neither remote nor on a network folder and that the project
    // registry recognises as this device's own.
    const bool aqui =
        projeto && !projeto->remoto() && !projeto->naRede() && _servicos.projetos.daquiMesmo(*projeto);
    // The reachability flag describes the paired project it was last checked for. The key
    // comparison keeps an answer about one project from being used for another.
    const bool pareadoOnline =
        projeto && projeto->naRede() && _chaveDoPareado == projeto->identidadeEstavel() && pareadoAlcancavel;
    bool sshConectado = false;
    if (projeto && projeto->remoto()) {
        const std::shared_ptr<Terminal> terminal = _servicos.terminais.porId(conversa->id);
        // Each link is tested before the next is used: a terminal can exist without being in SSH,
        // and a client can be there with its connection closed.
        sshConectado =
            terminal && terminal->emSsh() && terminal->clienteSsh() && terminal->clienteSsh()->aberto();
    }
    return capacidades_remotas::capacidadesRemotasPara(conversa->codigo, executorOnline, aqui, pareadoOnline,
                                                       projeto.has_value(), sshConectado);
}

// -- The SSH host's measure and the isolation diagnostic.

QCoro::Task<> TarefasLongasPage::_sondarHardware() {
    // A copy of the shared flag lives in the coroutine's frame, so it can still be read after the
    // page is gone. It has to be tested before any member once an await has returned.
    const std::shared_ptr<bool> vivo = _vivo;
    std::shared_ptr<ClienteSsh> cliente;
    const std::optional<Conversation>& conversa = _aberta.atual();
    if (conversa && _servicos.tarefas.conversaVisivel(conversa->id)) {
        const std::shared_ptr<Terminal> terminal = _servicos.terminais.porId(conversa->id);
        // Only a connection still open describes a host that can be measured.
        if (terminal && terminal->emSsh() && terminal->clienteSsh() && terminal->clienteSsh()->aberto())
            cliente = terminal->clienteSsh();
    }
    // The same connection as last time, or still none, needs no new measurement, so repeated calls
    // do not question the host again.
    if (cliente == _clienteSsh) co_return;
    // Recorded before the await: a second call with this connection then returns above, and a
    // change of connection can be noticed when the answer arrives.
    _clienteSsh = cliente;
    if (!cliente) {
        // Without a connection the page goes back to this computer's hardware.
        _hardwareSsh.reset();
        if (isVisible()) _redesenhar();
        co_return;
    }
    // Until the host answers, the conservative assumption (2 cores, 4096 MB, not measured).
    _hardwareSsh = HardwareTarefaLonga{};
    const HardwareTarefaLonga medido =
        co_await hardware_tarefa_longa::detectarHardwareSshTarefaLonga(cliente);
    // The flag comes first because `_clienteSsh` is a member. If the connection changed from one
    // host to another during the measurement, the late answer about the first is dropped here and
    // cannot overwrite the second.
    if (!*vivo || _clienteSsh != cliente) co_return;
    _hardwareSsh = medido;
    if (isVisible()) _redesenhar();
}

void TarefasLongasPage::_carregarDiagnostico() {
    // Any stored policy other than "bloqueada" is diagnosed as following the permissions.
    const PoliticaRedeMissao rede = _servicos.store.politicaRedeTarefaLonga() == u"bloqueada"
                                        ? PoliticaRedeMissao::semRede
                                        : PoliticaRedeMissao::conformePermissoes;
    // Numbers each request. If the policy changes twice quickly, the requests get 1 and 2, and the
    // answer to 1 finds 2 in the member and is discarded.
    const qint64 geracao = ++_geracaoDoDiagnostico;
    // Cleared at once, so the protection row says it is still checking instead of showing the
    // result of the previous policy.
    _diagnosticoIsolamento.reset();
    // A diagnosis supplied through `_trabalhos` replaces the local one.
    auto diagnosticar =
        _trabalhos.diagnosticarIsolamento ? _trabalhos.diagnosticarIsolamento : [](PoliticaRedeMissao r) {
            return isolamento_tarefa::diagnosticarIsolamentoLocal(r);
        };
    // The values are passed as parameters and not captured: a coroutine copies its parameters into
    // its frame, while captures belong to the lambda object, which is gone as soon as this
    // statement ends.
    assincrono::soltar(
        [](QPointer<TarefasLongasPage> eu, std::shared_ptr<bool> vivo, qint64 geracao,
           QCoro::Task<DiagnosticoIsolamentoTarefa> tarefa) -> QCoro::Task<> {
            DiagnosticoIsolamentoTarefa d = co_await std::move(tarefa);
            // A newer policy asked again: only its answer is shown.
            if (!*vivo || !eu || eu->_geracaoDoDiagnostico != geracao) co_return;
            eu->_diagnosticoIsolamento = std::move(d);
            if (eu->isVisible()) eu->_redesenhar();
        }(QPointer(this), _vivo, geracao, diagnosticar(rede)),
        u"[tarefas longas] "_s);
}

// -- Writes.

QCoro::Task<> TarefasLongasPage::_alterou(QCoro::Task<bool> escrita) {
    const std::shared_ptr<bool> vivo = _vivo;
    // The outcome of the write is not examined. The redraw reads the store again, so the control
    // shows what is stored whether or not the write was accepted.
    co_await std::move(escrita);
    if (*vivo && isVisible()) _redesenhar();
}

// Apart from `_alterou` because the network policy is an input of the isolation diagnosis, which
// has to run again after a change.
QCoro::Task<> TarefasLongasPage::_alterouRede(QString politica) {
    const std::shared_ptr<bool> vivo = _vivo;
    // Awaited before the diagnosis, since `_carregarDiagnostico` reads the policy back from the
    // store.
    co_await _servicos.store.setPoliticaRedeTarefaLonga(std::move(politica));
    if (!*vivo || !isVisible()) co_return;
    _carregarDiagnostico();
    _redesenhar();
}

// Changes one limit: checks the range, moves the profile to custom and writes the field, all
// through the shared path that saves and applies. A value out of range is explained in a notice
// and nothing is written.
QCoro::Task<> TarefasLongasPage::alterarRecursoParaTeste(CampoRecursoTarefaLonga campo, qint64 valor) {
    if (const std::optional<QString> recusa = ta::foraDaFaixa(campo, valor)) {
        AvisoNoTopo::avisarNoTopo(this, *recusa);
        co_return;
    }
    // Copied at the moment of the choice, so a host measurement that ends during the save does not
    // change the hardware the profile is saved with.
    const std::optional<HardwareTarefaLonga> hardware = _hardwareSsh;
    // This lambda is a coroutine with captures, so its object must outlive the whole save. It
    // does, because `salvarEAplicarRecursoParaTeste` keeps it in its own parameter while awaiting
    // it.
    co_await salvarEAplicarRecursoParaTeste(
        [&s = _servicos.store, campo, valor, hardware]() -> QCoro::Task<> {
            // A limit set by hand no longer matches a preset. The profile is written first, and if
            // that throws, the field's write is not reached.
            co_await s.setPerfilTarefaLonga(PerfilTarefaLonga::personalizado, hardware);
            switch (campo) {
            case CampoRecursoTarefaLonga::simultaneas:
                co_await s.setMaxTarefasLongasSimultaneas(valor);
                break;
            case CampoRecursoTarefaLonga::processosLocais:
                co_await s.setMaxProcessosLocaisTarefaLonga(valor);
                break;
            case CampoRecursoTarefaLonga::processosPorTarefa:
                co_await s.setMaxProcessosPorTarefaLonga(valor);
                break;
            case CampoRecursoTarefaLonga::memoria:
                co_await s.setMemoriaMaximaPorTarefaLongaMb(valor);
                break;
            case CampoRecursoTarefaLonga::cpu:
                co_await s.setCpuMaximaPorTarefaLongaPercentual(valor);
                break;
            case CampoRecursoTarefaLonga::reservaDisco:
                co_await s.setReservaMinimaDiscoTarefaLongaMb(valor);
                break;
            }
        });
}

QCoro::Task<> TarefasLongasPage::_escolherPerfil(PerfilTarefaLonga perfil) {
    const std::shared_ptr<bool> vivo = _vivo;
    // Taken before the dialog opens, so that a confirmation given after the account or the
    // connection changed is not applied to the new one.
    const IdentidadeDoPerfilTarefaLonga identidade = _identidadeDoPerfil();
    // The maximum profile is the one that asks first; the others go straight to the save.
    if (perfil == PerfilTarefaLonga::maximo) {
        // A `confirmarMaximo` that is set stands in for the dialog.
        const bool sim =
            co_await (confirmarMaximo ? confirmarMaximo(this) : ta::confirmarMaximoNoDialogo(this));
        // After the wait, the life flag is read before any member. A page hidden during the
        // question drops the choice too.
        if (!sim || !*vivo || !isVisible() || _identidadeDoPerfil() != identidade) co_return;
    }
    const std::optional<HardwareTarefaLonga> hardware = _hardwareSsh;
    co_await salvarEAplicarRecursoParaTeste([&loja = _servicos.store, perfil, hardware]() -> QCoro::Task<> {
        co_await loja.setPerfilTarefaLonga(perfil, hardware);
    });
}

// Saves through the given function and then applies the result to running work. The page may be
// destroyed, hidden or given another identity at either await, so its state is checked again after
// each one, and failures of the two steps are reported differently.
QCoro::Task<> TarefasLongasPage::salvarEAplicarRecursoParaTeste(std::function<QCoro::Task<>()> salvar) {
    // One at a time: a change made meanwhile is dropped, and its field shows the stored value again.
    if (_aplicandoRecurso) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    const IdentidadeDoPerfilTarefaLonga identidade = _identidadeDoPerfil();
    // Raised before the first await, so that two quick changes cannot both enter. The redraw that
    // follows disables the profile chips.
    _aplicandoRecurso = true;
    _redesenhar();
    // Tells whether the page still shows the same situation as at the start. `vivo` is read first
    // because the rest uses members; `identidade` is taken by reference, which holds since both
    // live in this coroutine's frame.
    const auto vigente = [this, vivo, &identidade] {
        return *vivo && isVisible() && _identidadeDoPerfil() == identidade;
    };
    bool falhou = false;
    bool salvou = false;
    try {
        co_await salvar();
        // Separates the two failures: with `falhou` alone the save failed, with both set the
        // limits are stored and applying them failed.
        salvou = true;
        // If the account or the connection changed during the save, the values stay stored but are
        // not applied to the work now on screen.
        if (vigente()) {
            _redesenhar();
            const int pausadas = co_await _servicos.tarefas.aplicarPerfilAoTrabalhoAtual();
            if (vigente()) {
                const int parciais = _servicos.tarefas.prioridadesParciaisDaConta();
                // No notice when everything was applied in full. With 0 partial priorities and 2
                // paused tasks the notice has one piece; with both above zero it has two, one
                // under the other.
                if (parciais >= 1 || pausadas >= 1) {
                    QList<PecaDoAviso> pecas;
                    if (parciais > 0)
                        pecas << PecaDoAviso::deTexto(tarefas_longas_textos::textoPrioridadeParcial());
                    if (pausadas > 0)
                        pecas << PecaDoAviso::deTexto(tarefas_longas_textos::textoTarefasPausadas());
                    DescricaoDoAviso aviso;
                    aviso.conteudo = PecaDoAviso::emColuna(pecas);
                    AvisoNoTopo::avisarNoTopo(this, aviso);
                }
            }
        }
    } catch (...) {
        falhou = true;
    }
    // A save the store refused left every limit as it was (it undoes a partial write) and touched
    // no running work: that is said plainly instead of the application's failure.
    if (falhou && vigente())
        AvisoNoTopo::avisarNoTopo(
            this,
            salvou ? idioma::t(u"Não consegui aplicar o perfil a uma tarefa em andamento. Confira o "
                               u"acompanhamento antes de continuar."_s)
                   : idioma::t(u"Não consegui salvar os limites das tarefas longas. Nada foi alterado."_s));
    // After this point members are used, so a destroyed page ends here.
    if (!*vivo) co_return;
    // Lowered after a failure as well and even when hidden; left raised, it would make each later
    // change be dropped.
    _aplicandoRecurso = false;
    if (isVisible()) _redesenhar();
}

// -- The sections.

QString TarefasLongasPage::_assinaturaDosAjustes() const {
    // Joins the state these sections draw from into one string, so two equal strings mean that
    // none of the listed values changed between them.
    const Store& s = _servicos.store;
    const LimitesTarefaLonga l = limitesDaTelaParaTeste();
    const CapacidadesRemotas cap = _capacidades();
    const HardwareTarefaLonga h = _hardwareEmUso();
    // Switches add a letter when on and nothing when off. A diagnosis still awaited is written as
    // "?", and the advanced section has three states: opened, closed, or not touched by the
    // person.
    QStringList partes{
        ta::nomeDoPerfil(s.perfilTarefaLonga()),
        QString::fromStdString(json::compacto(l.toJson())),
        QString::number(h.nucleos) + u'/' + QString::number(h.memoriaMb) + (h.medido ? u"m"_s : u""_s),
        _hardwareSsh ? u"ssh"_s : u""_s,
        QString::number(quintptr(_clienteSsh.get())),
        s.tarefasLongasAtivas() ? u"a"_s : u""_s,
        s.continuarTarefaLongaAutomaticamente() ? u"c"_s : u""_s,
        QString::number(s.duracaoMaximaTarefaLongaMinutos()),
        s.politicaRedeTarefaLonga(),
        s.perdaRedeTarefaLonga(),
        s.perdaSshTarefaLonga(),
        QString::number(s.orcamentoTarefaLongaCentavos()),
        s.avisoProtecaoTarefaLonga(),
        s.compartilharMetricasCodigo() ? u"m"_s : u""_s,
        _aplicandoRecurso ? u"aplicando"_s : u""_s,
        _diagnosticoIsolamento
            ? _diagnosticoIsolamento->mecanismo + _diagnosticoIsolamento->explicacao +
                  (_diagnosticoIsolamento->nivel == NivelIsolamentoTarefa::forte ? u"f"_s : u""_s)
            : u"?"_s,
        QString::number(_servicos.tarefas.prioridadesParciaisDaConta()),
        (cap.acompanhar ? u"A"_s : u""_s) + (cap.controlar ? u"C"_s : u""_s) +
            (cap.executar ? u"E"_s : u""_s) + cap.motivo,
        _avancadoAberto ? (*_avancadoAberto ? u"aberto"_s : u"fechado"_s) : u""_s,
    };
    return partes.join(u'|');
}

QWidget* TarefasLongasPage::_capacidadesDaConversa() {
    const tema::Cores& c = tema::atual().cores();
    const CapacidadesRemotas cap = _capacidades();
    auto* w = new QWidget;
    w->setObjectName(u"capacidades-da-conversa"_s);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::xs);
    auto* fila = new QWidget;
    auto* fluxo = new LayoutDeFluxo(tema::espaco::p, tema::espaco::xs, Qt::AlignLeft, fila);
    // Makes one chip and adds it to the flow. It captures the locals by reference, which holds
    // because it is called only inside this method.
    const auto marcador = [&](const QString& nome, bool possivel, const QString& icone,
                              const QString& rotulo) {
        const QColor verde(0x38, 0x8E, 0x3C);
        auto* chip = new QFrame;
        chip->setObjectName(u"capacidade-"_s + nome);
        // Exposes the state as a property, so it can be read without relying on colours or icons.
        chip->setProperty("disponivel", possivel);
        chip->setAttribute(Qt::WA_StyledBackground);
        // The selector names this chip's id because `QLabel` derives from `QFrame`: a plain
        // `QFrame` rule would draw the border around the inner labels too.
        chip->setStyleSheet(u"QFrame#capacidade-%1 { border: 1px solid %2; border-radius: 8px; }"_s.arg(
            nome, tema::css(componentes::comAlfa(possivel ? verde : c.contorno, possivel ? 0.5 : 0.35))));
        auto* h = new QHBoxLayout(chip);
        h->setContentsMargins(tema::espaco::p, tema::espaco::xxs + 1, tema::espaco::p, tema::espaco::xxs + 1);
        h->setSpacing(tema::espaco::xs);
        // An available capability shows the check mark in place of its own icon, so the difference
        // does not rest on colour alone.
        h->addWidget(
            componentes::iconeFixo(possivel ? u"marcado"_s : icone, possivel ? verde : c.contorno, 14));
        QLabel* l =
            componentes::textoSimples(rotulo, 11.5, possivel ? c.naSuperficie : c.naSuperficieVariante);
        l->setObjectName(u"rotulo"_s);
        h->addWidget(l);
        chip->setAccessibleName(rotulo);
        fluxo->addWidget(chip);
    };
    marcador(u"acompanhar"_s, cap.acompanhar, u"olho"_s, idioma::t(u"Acompanhar"_s));
    marcador(u"controlar"_s, cap.controlar, u"ajustes"_s, idioma::t(u"Controlar"_s));
    marcador(u"executar"_s, cap.executar, u"play"_s, idioma::t(u"Executar"_s));
    v->addWidget(fila);
    // The reason matters only when the conversation cannot execute. It is kept untranslated in
    // `cap` and translated here.
    if (!cap.executar && !cap.motivo.isEmpty()) {
        QLabel* motivo = ta::linhaMuda(idioma::t(cap.motivo), 11.5);
        motivo->setObjectName(u"motivo-capacidades"_s);
        v->addWidget(motivo);
    }
    return w;
}

// Builds the profiles card: the four profile chips, the summary of the resulting limits, the lines
// that explain them and the switch for sharing metrics.
QWidget* TarefasLongasPage::_perfis() {
    const tema::Cores& c = tema::atual().cores();
    const Store& s = _servicos.store;
    // With an SSH host this is the host's hardware, so the summary and the limits below describe
    // the machine where the work will run.
    const HardwareTarefaLonga hardware = _hardwareEmUso();
    const LimitesTarefaLonga limites = limitesDaTelaParaTeste();
    const PerfilTarefaLonga guardado = s.perfilTarefaLonga();
    auto* conteudo = new QWidget;
    conteudo->setObjectName(u"perfis-tarefas-longas"_s);
    auto* v = new QVBoxLayout(conteudo);
    v->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    v->setSpacing(tema::espaco::p);
    v->addWidget(ta::linhaMuda(
        idioma::t(
            u"Roda neste computador, não no servidor do Lumora. Em SSH, usa o hardware do host remoto."_s),
        12.5));
    if (_servicos.tarefas.prioridadesParciaisDaConta() >= 1)
        v->addWidget(new AvisoPrioridadeParcial(true, 0));
    auto* chips = new QWidget;
    auto* fluxo = new LayoutDeFluxo(tema::espaco::p, tema::espaco::p, Qt::AlignLeft, chips);
    for (const PerfilTarefaLonga perfil : {PerfilTarefaLonga::recomendado, PerfilTarefaLonga::foco,
                                           PerfilTarefaLonga::maximo, PerfilTarefaLonga::personalizado}) {
        auto* b = new QToolButton;
        b->setObjectName(u"perfil-"_s + ta::nomeDoPerfil(perfil));
        b->setText(ta::rotuloDoPerfil(perfil, _hardwareSsh.has_value()));
        b->setCheckable(true);
        b->setChecked(perfil == guardado);
        // Disabled while a change is being saved and applied, since another one would be dropped
        // meanwhile.
        b->setEnabled(!_aplicandoRecurso);
        b->setCursor(Qt::PointingHandCursor);
        // The chosen chip's bolder type is its own font, not the sheet's: the chip is then sized
        // for the text it draws, never cut on both sides.
        QFont fonte = b->font();
        fonte.setWeight(perfil == guardado ? QFont::DemiBold : QFont::Normal);
        b->setFont(fonte);
        b->setStyleSheet(
            u"QToolButton { border: 1px solid %1; border-radius: 8px; padding: 5px 12px; color: %2; }"
            "QToolButton:checked { background: %3; border-color: %3; color: %4; }"
            "QToolButton:disabled { color: %5; }"_s.arg(
                tema::css(c.contornoVariante), tema::css(c.naSuperficie), tema::css(c.containerSecundario),
                tema::css(c.naContainerSecundario), tema::css(componentes::comAlfa(c.naSuperficie, 0.45))));
        connect(b, &QToolButton::clicked, this, [this, b, perfil, guardado] {
            // The chip shows the stored profile until the store says otherwise.
            b->setChecked(perfil == guardado);
            assincrono::soltar(_escolherPerfil(perfil), u"[tarefas longas] "_s);
        });
        fluxo->addWidget(b);
    }
    v->addWidget(chips);
    QLabel* resumo =
        componentes::textoSimples(ta::resumoDoPerfil(limites, hardware), 12.5, c.naSuperficie, true);
    resumo->setObjectName(u"resumo-perfil"_s);
    resumo->setWordWrap(true);
    v->addWidget(resumo);
    QString prioridade;
    // Tested before the profile: limits based on assumed hardware are announced as such, even in
    // focus mode.
    if (!hardware.medido)
        prioridade = idioma::t(u"Hardware não medido: limites conservadores."_s);
    else if (guardado == PerfilTarefaLonga::foco)
        prioridade = idioma::t(u"Mais espaço para você usar o computador. Prioridade ociosa."_s);
    else
        prioridade = idioma::t(u"Prioridade baixa para manter os outros programas respondendo."_s);
    QLabel* linhaDePrioridade = ta::linhaMuda(prioridade);
    linhaDePrioridade->setObjectName(u"prioridade-perfil"_s);
    v->addWidget(linhaDePrioridade);
    // With a single task there is nothing to divide, so the line is left out.
    if (limites.simultaneas > 1) {
        QLabel* divisao =
            ta::linhaMuda(idioma::t(u"O orçamento de CPU e memória é dividido entre as tarefas."_s));
        divisao->setObjectName(u"divisao-perfil"_s);
        v->addWidget(divisao);
    }
    // The stored protection notice is a text to be translated; an empty one adds no line.
    if (const QString aviso = s.avisoProtecaoTarefaLonga(); !aviso.isEmpty()) {
        QLabel* protecao = componentes::textoSimples(idioma::t(aviso), 12, QColor(0xB4, 0x53, 0x09), true);
        protecao->setObjectName(u"aviso-protecao"_s);
        protecao->setWordWrap(true);
        v->addWidget(protecao);
    }
    v->addWidget(componentes::divisor());
    v->addWidget(ta::linhaDeInterruptor(
        u"compartilhar-metricas"_s, idioma::t(u"Mostrar métricas no painel pareado"_s),
        idioma::t(
            u"Só números de CPU, memória e disco, pelo canal privado autorizado. Desligado por padrão."_s),
        s.compartilharMetricasCodigo(), true, [this](bool valor) {
            // Page and value travel as parameters for the same reason as in
            // `_carregarDiagnostico`: the coroutine's frame keeps them after the lambda object is
            // gone.
            assincrono::soltar(
                [](TarefasLongasPage* eu, bool valor) -> QCoro::Task<> {
                    co_await eu->_alterou(eu->_servicos.store.setCompartilharMetricasCodigo(valor));
                }(this, valor),
                u"[tarefas longas] "_s);
        }));
    return tarefas_longas_page::caixa(conteudo);
}

// Builds one limit's cell, with its menu, help line and intensity badge, all from the same limits,
// so the selected item and the badge cannot disagree.
QWidget* TarefasLongasPage::_campoDeRecurso(CampoRecursoTarefaLonga campo) {
    const LimitesTarefaLonga atuais = limitesDaTelaParaTeste();
    const qint64 atual = ta::valorDe(atuais, campo);
    QList<std::pair<QVariant, QString>> itens;
    // The item's data is the number and its text is the wording, so the choice comes back as a
    // value and no text has to be parsed.
    for (const qint64 v : ta::valoresDoCampo(campo, atual))
        itens.push_back({QVariant::fromValue(v), ta::textoDoValor(campo, v)});
    QComboBox* caixa = ta::menuDeValores(
        ta::nomeDoCampo(campo), itens, QVariant::fromValue(atual), [this, campo](QVariant v) {
            // A choice here also moves the profile to custom, through `alterarRecursoParaTeste`.
            assincrono::soltar(alterarRecursoParaTeste(campo, v.toLongLong()), u"[tarefas longas] "_s);
        });
    QString ajuda;
    switch (campo) {
    case CampoRecursoTarefaLonga::processosLocais:
        ajuda = idioma::t(
            u"Evita que builds e instalações concorrentes disputem todos os núcleos do aparelho."_s);
        break;
    case CampoRecursoTarefaLonga::processosPorTarefa:
        ajuda = idioma::t(u"Limita compiladores, workers e watchers abertos por uma única missão."_s);
        break;
    case CampoRecursoTarefaLonga::memoria:
        ajuda = idioma::t(
            u"Mede o comando e todos os processos filhos; ao ultrapassar, encerra a árvore e preserva o "
            u"checkpoint."_s);
        break;
    case CampoRecursoTarefaLonga::cpu:
        ajuda = idioma::t(u"Tolera picos curtos e interrompe somente após uso sustentado acima do limite."_s);
        break;
    case CampoRecursoTarefaLonga::reservaDisco:
        ajuda = idioma::t(
            u"Não inicia tarefas quando o projeto ou a pasta interna ficarem abaixo desta reserva."_s);
        break;
    // Has no help text; the empty string makes `campoDaGrade` leave the line out.
    case CampoRecursoTarefaLonga::simultaneas:
        break;
    }
    const tema::Cores& c = tema::atual().cores();
    // Compares the limits on screen with the recommended ones for the same hardware, so a value
    // can be light on a large SSH host and intense on a small computer.
    const bool intenso = ta::usoIntenso(campo, atuais, _limitesRecomendados());
    QLabel* selo = tarefas_longas_page::tag(intenso ? idioma::t(u"Uso intenso"_s) : idioma::t(u"Uso leve"_s),
                                            intenso ? c.erro : c.primaria);
    selo->setObjectName(u"selo-"_s + ta::nomeDoCampo(campo));
    return ta::campoDaGrade(ta::rotuloDoCampo(campo), caixa, ajuda, selo);
}

// Builds the policy card: two switches and a grid with one cell per setting. The resource limits
// go through the path that saves and applies, the network policy through its own, and the
// remaining settings through `gravar`.
QWidget* TarefasLongasPage::_politica() {
    const Store& s = _servicos.store;
    auto* conteudo = new QWidget;
    conteudo->setObjectName(u"politica-tarefas-longas"_s);
    auto* v = new QVBoxLayout(conteudo);
    v->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::g);
    v->setSpacing(tema::espaco::m);
    // Turning long missions off also disables the switch for automatic continuation; the grid's
    // fields stay editable.
    const bool ativas = s.tarefasLongasAtivas();
    // Each switch and menu hands its write of the settings store.
    const auto gravar = [this](std::function<QCoro::Task<bool>(Store&)> escrita) {
        // The write function is moved into the coroutine's parameters, so it stays alive until the
        // write it started has finished.
        assincrono::soltar(
            [](TarefasLongasPage* eu, std::function<QCoro::Task<bool>(Store&)> escrita) -> QCoro::Task<> {
                co_await eu->_alterou(escrita(eu->_servicos.store));
            }(this, std::move(escrita)),
            u"[tarefas longas] "_s);
    };
    v->addWidget(ta::linhaDeInterruptor(
        u"tarefas-longas-ativas"_s, idioma::t(u"Usar missões longas em Código"_s),
        idioma::t(u"Mantém a retomada manual disponível mesmo quando desligado."_s), ativas, true,
        [gravar](bool valor) {
            gravar([valor](Store& loja) { return loja.setTarefasLongasAtivas(valor); });
        }));
    v->addWidget(ta::linhaDeInterruptor(
        u"continuar-automaticamente"_s, idioma::t(u"Continuar após checkpoint válido"_s),
        idioma::t(u"Não repete ações incertas e pausa quando dois ciclos não demonstram progresso novo."_s),
        s.continuarTarefaLongaAutomaticamente(), ativas, [gravar](bool valor) {
            gravar([valor](Store& loja) { return loja.setContinuarTarefaLongaAutomaticamente(valor); });
        }));

    // The order of this list is the reading order of the grid. There are 11 fields, so with two
    // columns the last one, the budget, stands alone in its row.
    QList<QWidget*> campos;
    {
        const qint64 atual = s.duracaoMaximaTarefaLongaMinutos();
        QList<std::pair<QVariant, QString>> itens;
        // A stored duration of 180 minutes, for example, gets its own entry between 120 and 240.
        for (const qint64 m : ta::duracoesOferecidas(atual))
            itens.push_back({QVariant::fromValue(m), ta::textoDaDuracao(m)});
        campos << ta::campoDaGrade(idioma::t(u"Duração máxima"_s),
                                   ta::menuDeValores(u"duracao"_s, itens, QVariant::fromValue(atual),
                                                     [gravar](QVariant m) {
                                                         gravar([m](Store& loja) {
                                                             return loja.setDuracaoMaximaTarefaLongaMinutos(
                                                                 m.toLongLong());
                                                         });
                                                     }),
                                   QString());
    }
    for (const CampoRecursoTarefaLonga campo :
         {CampoRecursoTarefaLonga::simultaneas, CampoRecursoTarefaLonga::processosLocais,
          CampoRecursoTarefaLonga::processosPorTarefa, CampoRecursoTarefaLonga::memoria,
          CampoRecursoTarefaLonga::cpu})
        campos << _campoDeRecurso(campo);
    // Uses `_alterouRede` instead of `gravar`, because a new policy requires a new isolation
    // diagnosis.
    campos << ta::campoDaGrade(
        idioma::t(u"Rede da missão"_s),
        ta::menuDeValores(
            u"rede"_s,
            {{u"permissoes"_s, idioma::t(u"Conforme permissões do Lumora"_s)},
             {u"bloqueada"_s, idioma::t(u"Sem acesso à rede"_s)}},
            s.politicaRedeTarefaLonga(),
            [this](QVariant p) { assincrono::soltar(_alterouRede(p.toString()), u"[tarefas longas] "_s); }),
        idioma::t(u"Sem rede só inicia quando o sistema consegue impor o bloqueio de verdade."_s));
    // Added apart from the loop above to place it after the network field: these are indexes 6 and
    // 7, which share row 3 when there are two columns.
    campos << _campoDeRecurso(CampoRecursoTarefaLonga::reservaDisco);
    // Both loss menus offer the same two answers. The untranslated key is what gets stored, so
    // changing the language does not alter the choice.
    const QList<std::pair<QVariant, QString>> perdas{{u"aguardar"_s, idioma::t(u"Aguardar e retomar"_s)},
                                                     {u"pausar"_s, idioma::t(u"Pausar para revisar"_s)}};
    campos << ta::campoDaGrade(
        idioma::t(u"Se a rede cair"_s),
        ta::menuDeValores(u"perda-rede"_s, perdas, s.perdaRedeTarefaLonga(),
                          [gravar](QVariant a) {
                              gravar([a](Store& loja) { return loja.setPerdaRedeTarefaLonga(a.toString()); });
                          }),
        QString());
    campos << ta::campoDaGrade(
        idioma::t(u"Se o SSH cair"_s),
        ta::menuDeValores(u"perda-ssh"_s, perdas, s.perdaSshTarefaLonga(),
                          [gravar](QVariant a) {
                              gravar([a](Store& loja) { return loja.setPerdaSshTarefaLonga(a.toString()); });
                          }),
        QString());
    {
        const qint64 atual = s.orcamentoTarefaLongaCentavos();
        QList<std::pair<QVariant, QString>> itens;
        // The stored amount is merged in here too: 3000 would appear between 2500 and 5000.
        for (const qint64 centavos : ta::orcamentosOferecidos(atual))
            itens.push_back({QVariant::fromValue(centavos), ta::textoDoOrcamento(centavos)});
        campos << ta::campoDaGrade(idioma::t(u"Orçamento de API"_s),
                                   ta::menuDeValores(u"orcamento"_s, itens, QVariant::fromValue(atual),
                                                     [gravar](QVariant centavos) {
                                                         gravar([centavos](Store& loja) {
                                                             return loja.setOrcamentoTarefaLongaCentavos(
                                                                 centavos.toLongLong());
                                                         });
                                                     }),
                                   QString());
    }
    // Adding the fields to the grid's layout makes the grid their parent, so they are deleted
    // together with the card.
    v->addWidget(new ta::GradeDaPolitica(campos));
    return tarefas_longas_page::caixa(conteudo);
}

// A read-only view of the limits in force, closed by a row on the protection of the machine that
// runs the tasks.
QWidget* TarefasLongasPage::_recursosLocais() {
    const tema::Cores& c = tema::atual().cores();
    const LimitesTarefaLonga l = limitesDaTelaParaTeste();
    auto* conteudo = new QWidget;
    conteudo->setObjectName(u"recursos-locais"_s);
    auto* v = new QVBoxLayout(conteudo);
    v->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    v->setSpacing(0);
    // Translates the template before the number goes in; otherwise each value would be a different
    // text to translate.
    const auto titulo = [](const QString& modelo, const QString& valor) {
        return idioma::t(modelo).replace(u"{valor}"_s, valor);
    };
    const QList<QWidget*> linhas{
        ta::linhaDeRecurso(
            u"recurso-processos-locais"_s, u"terminal"_s, c.primaria,
            titulo(u"Processos locais em segundo plano: {valor}"_s, QString::number(l.processosLocais)),
            idioma::t(u"Motores locais mantêm o teto curto por ciclo e obedecem ao número máximo de missões "
                      u"simultâneas."_s)),
        ta::linhaDeRecurso(
            u"recurso-processos-por-tarefa"_s, u"arvore"_s, c.primaria,
            titulo(u"Processos por tarefa: {valor}"_s, QString::number(l.processosPorTarefa)),
            idioma::t(u"Limita compiladores, workers e watchers abertos por uma única missão."_s)),
        ta::linhaDeRecurso(
            u"recurso-cpu"_s, u"chip"_s, c.primaria,
            titulo(u"CPU máxima por tarefa: {valor}"_s, ta::textoDaCpu(l.cpuPercentual)),
            idioma::t(u"Picos de compilação são preservados; somente uso alto sustentado encerra a árvore e "
                      u"mantém o checkpoint."_s)),
        ta::linhaDeRecurso(
            u"recurso-memoria"_s, u"memoria"_s, c.primaria,
            titulo(u"Memória máxima por tarefa: {valor}"_s, ta::textoDoTamanho(l.memoriaMb)),
            idioma::t(u"O Lumora mede a árvore inteira do processo local e interrompe antes que ela esgote "
                      u"o aparelho."_s)),
        ta::linhaDeRecurso(
            u"recurso-reserva-disco"_s, u"caixaArquivo"_s, c.primaria,
            titulo(u"Reserva mínima de disco: {valor}"_s, ta::textoDoTamanho(l.reservaDiscoMb)),
            idioma::t(u"Não inicia tarefas quando o projeto ou a pasta interna ficarem abaixo desta "
                      u"reserva."_s)),
    };
    for (QWidget* linha : linhas) {
        v->addWidget(linha);
        // The last row gets a divider as well, because the protection row follows it.
        v->addWidget(componentes::divisor());
    }
    QWidget* protecao = nullptr;
    // Tested first because the diagnosis describes this computer and says nothing about the SSH
    // host, even when one is already available.
    if (_hardwareSsh) {
        protecao = ta::linhaDeRecurso(
            u"recurso-protecao"_s, u"servidor"_s, c.primaria, idioma::t(u"Proteção do host SSH"_s),
            idioma::t(u"A proteção nativa é conferida no host a cada início de tarefa. O "
                      u"diagnóstico deste PC não se aplica ao SSH."_s));
    } else if (!_diagnosticoIsolamento) {
        protecao = ta::linhaDeRecurso(u"recurso-protecao"_s, u"escudo"_s, c.naSuperficieVariante,
                                      idioma::t(u"Proteção monitorada"_s),
                                      idioma::t(u"Verificando a proteção disponível neste aparelho…"_s));
    } else {
        // Any level other than strong is shown as monitored protection, with the mechanism and its
        // explanation in the line below.
        const bool forte = _diagnosticoIsolamento->nivel == NivelIsolamentoTarefa::forte;
        protecao = ta::linhaDeRecurso(
            u"recurso-protecao"_s, forte ? u"verificado"_s : u"escudo"_s,
            forte ? QColor(0x32, 0x84, 0x65) : c.primaria,
            forte ? idioma::t(u"Proteção forte do sistema"_s) : idioma::t(u"Proteção monitorada"_s),
            _diagnosticoIsolamento->mecanismo + u" · "_s + idioma::t(_diagnosticoIsolamento->explicacao));
    }
    v->addWidget(protecao);
    return tarefas_longas_page::caixa(conteudo);
}

QWidget* TarefasLongasPage::_avancado() {
    const tema::Cores& c = tema::atual().cores();
    const Store& s = _servicos.store;
    // The section returns to its initial state when the profile, the measured host or the
    // connection changes.
    const QString chave = ta::nomeDoPerfil(s.perfilTarefaLonga()) + u'-' +
                          (_hardwareSsh ? QString::number(_hardwareSsh->nucleos) : QString()) + u'-' +
                          (_hardwareSsh ? QString::number(_hardwareSsh->memoriaMb) : QString()) + u'-' +
                          QString::number(quintptr(_clienteSsh.get()));
    // The key holds the host's core count and memory, which start from the provisional 2 and 4096.
    // When the host answers with 8 and 16384 the key changes, and a section opened or closed by
    // hand meanwhile goes back to its initial state.
    if (chave != _chaveDoAvancado) {
        _chaveDoAvancado = chave;
        _avancadoAberto.reset();
    }
    // Until the person opens or closes it, the section is open for the custom profile alone, whose
    // limits are edited inside.
    const bool aberto = _avancadoAberto.value_or(s.perfilTarefaLonga() == PerfilTarefaLonga::personalizado);
    auto* secao = new QFrame;
    secao->setObjectName(u"secao-avancado"_s);
    secao->setProperty("aberto", aberto);
    secao->setAttribute(Qt::WA_StyledBackground);
    secao->setStyleSheet(u"QFrame#secao-avancado { background: %1; border-radius: %2px; }"_s.arg(
        tema::css(c.containerMaisBaixo), QString::number(tema::raio::cartao)));
    auto* v = new QVBoxLayout(secao);
    v->setContentsMargins(0, 0, 0, aberto ? tema::espaco::m : 0);
    v->setSpacing(tema::espaco::m);
    // `aberto` is the state this header was built with, so a click stores its opposite. The redraw
    // then has to build a new header with the new state.
    auto* cabeca = new Tocavel([this, aberto] {
        _avancadoAberto = !aberto;
        _redesenhar();
    });
    cabeca->setObjectName(u"abrir-avancado"_s);
    cabeca->setCursor(Qt::PointingHandCursor);
    // Lets the header take keyboard focus and not just clicks.
    cabeca->setFocusPolicy(Qt::StrongFocus);
    cabeca->setAccessibleName(idioma::t(u"Avançado"_s));
    auto* h = new QHBoxLayout(cabeca);
    h->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    h->setSpacing(tema::espaco::m);
    h->addWidget(componentes::iconeFixo(u"ajustes"_s, c.primaria, 20), 0, Qt::AlignVCenter);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    textos->addWidget(componentes::textoSimples(idioma::t(u"Avançado"_s), 14, c.naSuperficie, true));
    textos->addWidget(ta::linhaMuda(idioma::t(u"Limites, rede e orçamento"_s)));
    h->addLayout(textos, 1);
    h->addWidget(
        componentes::iconeFixo(aberto ? u"chevronBaixo"_s : u"chevronDireita"_s, c.naSuperficieVariante, 20),
        0, Qt::AlignVCenter);
    v->addWidget(cabeca);
    // The two cards are built only when the section is open, so a closed one creates none of their
    // menus and rows.
    if (aberto) {
        auto* corpo = new QWidget;
        auto* cv = new QVBoxLayout(corpo);
        cv->setContentsMargins(tema::espaco::m, 0, tema::espaco::m, 0);
        cv->setSpacing(tema::espaco::m);
        cv->addWidget(_politica());
        cv->addWidget(_recursosLocais());
        v->addWidget(corpo);
    }
    return secao;
}
