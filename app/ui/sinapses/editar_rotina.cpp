/*
 * Builds the form for one routine and turns what the person leaves in it back into a
 * RotinaDaSinapse. The constructor reads the stored schedule leniently, replacing missing or
 * out-of-range values with defaults, and keeps the choices in plain fields (_freq, _minutos, _dia,
 * _onde, _ativa). Changing the frequency, the interval or the place updates the field first and
 * then runs _atualizar(), which refreshes the interval list, the visible rows and the place from
 * those fields. salvar() reads the text boxes, checks them, stores the routine in _resultado and
 * accepts the dialog. editarRotina() wraps this in a coroutine that opens the dialog, waits for it
 * to finish and hands back the routine or none.
 */
#include "ui/sinapses/editar_rotina.h"

#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "sinapses/textos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"

#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A whole number read from the schedule; a fraction is cut, anything else is none.
std::optional<qint64> inteiroDe(const Json& quando, const char* chave) {
    // The range is cut before the cast because converting a double that does not fit in a qint64
    // is undefined. 90.7 gives 90; 1e300 gives 1e15, which the caller then narrows to its own
    // range.
    const Json* v = json::campo(quando, chave);
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return qint64(std::clamp(d, -1e15, 1e15));
}

// A missing key and a value that is not a string both come back empty, which the constructor
// treats as "use the default".
QString textoDe(const Json& quando, const char* chave) {
    const Json* v = json::campo(quando, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

// An interval item reads as the panel's schedule does.
QString textoDoIntervalo(int minutos) {
    RotinaDaSinapse r;
    r.quando = Json{{"freq", "intervalo"}, {"minutos", minutos}};
    return textos::quandoDaRotina(r);
}

// Stacks a small label over a control. The box is returned without a parent, so the caller must
// put it in a layout. Keeping the box lets _atualizar() hide the label and the control together.
QWidget* campo(const QString& rotulo, QWidget* controle) {
    auto* caixa = new QWidget;
    auto* coluna = new QVBoxLayout(caixa);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(4);
    coluna->addWidget(
        componentes::textoSimples(rotulo, tema::Papel::legenda, tema::atual().cores().naSuperficieVariante));
    coluna->addWidget(controle);
    return caixa;
}

} // namespace

const QList<int>& EditarRotina::intervalos() {
    static const QList<int> lista = {15, 30, 60, 120, 180, 240, 360, 720};
    return lista;
}

// Works on a copy, so the shared list keeps its eight values. With 45 the result is 15, 30, 45, 60
// and so on; with 60, already there, the list comes back unchanged.
QList<int> EditarRotina::opcoesDeIntervalo(int atual) {
    QList<int> r = intervalos();
    if (!r.contains(atual)) r << atual;
    std::sort(r.begin(), r.end());
    return r;
}

// The pattern is anchored at both ends, so "08:00" and "23:59" pass while "8:00" and "24:00" do
// not.
bool EditarRotina::horaValida(const QString& hora) {
    static const QRegularExpression forma(u"^([01]\\d|2[0-3]):[0-5]\\d$"_s);
    return forma.match(hora).hasMatch();
}

EditarRotina::EditarRotina(std::optional<RotinaDaSinapse> rotina, QString aparelho, QWidget* pai)
    : QDialog(pai), _original(std::move(rotina)), _aparelho(std::move(aparelho)) {
    setObjectName(u"sinapse-rotina"_s);
    setWindowTitle(idioma::t(u"Rotina da Zerudad"_s));
    const tema::Cores& c = tema::atual().cores();
    setStyleSheet(u"QDialog#sinapse-rotina { background: %1; }"_s.arg(tema::css(c.dialogo)));

    const Json quando = _original ? _original->quando : Json::object();
    const QString freq = textoDe(quando, "freq");
    _freq = freq.isEmpty() ? u"diaria"_s : freq;
    // The clamp runs on the 64-bit value, before the narrowing to int, so a huge stored number
    // becomes kMaiorIntervalo instead of wrapping. No stored number gives 120; 5 gives 15.
    _minutos =
        int(std::clamp<qint64>(inteiroDe(quando, "minutos").value_or(120), kMenorIntervalo, kMaiorIntervalo));
    // In C++ the remainder keeps the sign of the dividend, so a second step brings it into 0 to 6:
    // 8 gives 1, and -1 gives -1, then 6. The result is used directly as an index in the weekday
    // list.
    _dia = int(((inteiroDe(quando, "dia_semana").value_or(1) % 7) + 7) % 7);
    _onde = _original && !_original->onde.isEmpty() ? _original->onde : u"nuvem"_s;
    // A cloud routine stored below the cloud's minimum would be refused or run slower than it
    // reads; it opens at the minimum, as switching to the cloud does.
    if (_onde != u"pc" && _minutos < kMenorNaNuvem) _minutos = kMenorNaNuvem;
    _ativa = _original ? _original->ativa : true;
    const QString hora = textoDe(quando, "hora");

    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(24, 20, 24, 16);
    fora->setSpacing(12);
    fora->addWidget(componentes::textoSimples(idioma::t(u"Rotina da Zerudad"_s), tema::Papel::tituloDeDialogo,
                                              c.naSuperficie));

    // The fields scroll, while the heading and the buttons are added to the outer layout and stay
    // in view when the window is short.
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* conteudo = new QWidget;
    conteudo->setObjectName(u"sinapse-rotina-conteudo"_s);
    conteudo->setStyleSheet(u"QWidget#sinapse-rotina-conteudo { background: transparent; }"_s);
    conteudo->setFixedWidth(420);
    auto* coluna = new QVBoxLayout(conteudo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(12);

    _titulo = new QLineEdit(_original ? _original->titulo : QString());
    _titulo->setObjectName(u"sinapse-rotina-titulo"_s);
    _titulo->setMaxLength(80);
    coluna->addWidget(campo(idioma::t(u"Título"_s), _titulo));

    _instrucao = new QPlainTextEdit(_original ? _original->instrucao : QString());
    _instrucao->setObjectName(u"sinapse-rotina-instrucao"_s);
    _instrucao->setTabChangesFocus(true);
    // The box is sized in text lines, from two to five, so it follows the font. The extra 14
    // equals the vertical padding and border set in the style below: 2 × (6 + 1).
    const int linha = _instrucao->fontMetrics().lineSpacing();
    _instrucao->setMinimumHeight(linha * 2 + 14);
    _instrucao->setMaximumHeight(linha * 5 + 14);
    coluna->addWidget(campo(idioma::t(u"O que fazer"_s), _instrucao));

    _frequencia = new QComboBox;
    _frequencia->setObjectName(u"sinapse-rotina-freq"_s);
    const QList<QPair<QString, QString>> frequencias = {{u"A cada X minutos/horas"_s, u"intervalo"_s},
                                                        {u"A cada hora"_s, u"horaria"_s},
                                                        {u"Diariamente"_s, u"diaria"_s},
                                                        {u"Semanalmente"_s, u"semanal"_s},
                                                        {u"Uma vez"_s, u"uma_vez"_s}};
    // The label is translated, but the item's data is the fixed key that goes into the schedule.
    // Code must compare the data, not the text.
    for (const auto& [texto, valor] : frequencias)
        _frequencia->addItem(idioma::t(texto), valor);
    // A frequency this version does not know stays what it is until another is chosen.
    if (_frequencia->findData(_freq) < 0) _frequencia->addItem(_freq, _freq);
    _frequencia->setCurrentIndex(_frequencia->findData(_freq));
    // activated is emitted when the person picks an item, not when code sets the index. That is
    // why _atualizar() can set combo indexes without setting off these handlers again.
    connect(_frequencia, &QComboBox::activated, this,
            [this](int i) { escolherFreq(_frequencia->itemData(i).toString()); });
    coluna->addWidget(campo(idioma::t(u"Frequência"_s), _frequencia));

    _intervalo = new QComboBox;
    _intervalo->setObjectName(u"sinapse-rotina-intervalo"_s);
    // The new value is stored before _atualizar(), which clears and refills this same combo and
    // then looks the value up in it.
    connect(_intervalo, &QComboBox::activated, this, [this](int i) {
        _minutos = _intervalo->itemData(i).toInt();
        _atualizar();
    });
    _linhaDoIntervalo = campo(idioma::t(u"Intervalo"_s), _intervalo);
    coluna->addWidget(_linhaDoIntervalo);

    // A stored hour is shown as it is and judged in salvar(). The default makes sure a routine
    // saved without an hour still passes that check.
    _hora = new QLineEdit(hora.isEmpty() ? u"08:00"_s : hora);
    _hora->setObjectName(u"sinapse-rotina-hora"_s);
    _hora->setMaxLength(5);
    _linhaDaHora = campo(idioma::t(u"Hora (HH:MM)"_s), _hora);
    coluna->addWidget(_linhaDaHora);

    _diaDaSemana = new QComboBox;
    _diaDaSemana->setObjectName(u"sinapse-rotina-dia"_s);
    for (int i = 0; i < 7; ++i)
        _diaDaSemana->addItem(idioma::t(textos::diasDaSemana()[i]), i);
    _diaDaSemana->setCurrentIndex(_dia);
    // Items are added in order from 0 to 6, so the index is the day number itself.
    connect(_diaDaSemana, &QComboBox::activated, this, [this](int i) { _dia = i; });
    _linhaDoDia = campo(idioma::t(u"Dia da semana"_s), _diaDaSemana);
    coluna->addWidget(_linhaDoDia);

    _lugar = new QComboBox;
    _lugar->setObjectName(u"sinapse-rotina-onde"_s);
    _lugar->addItem(idioma::t(u"Na nuvem"_s), u"nuvem"_s);
    _lugar->addItem(idioma::t(u"Neste computador"_s), u"pc"_s);
    connect(_lugar, &QComboBox::activated, this,
            [this](int i) { escolherOnde(_lugar->itemData(i).toString()); });
    coluna->addWidget(campo(idioma::t(u"Onde roda"_s), _lugar));

    auto* linhaAtiva = new QHBoxLayout;
    linhaAtiva->addWidget(
        componentes::textoSimples(idioma::t(u"Ativa"_s), tema::Papel::corpo, c.naSuperficie), 1);
    _interruptor = new Interruptor;
    _interruptor->setObjectName(u"sinapse-rotina-ativa"_s);
    _interruptor->setCheckable(true);
    _interruptor->setChecked(_ativa);
    _interruptor->setAccessibleName(idioma::t(u"Ativa"_s));
    // toggled also fires for changes made by code, so the connection comes after setChecked().
    connect(_interruptor, &QAbstractButton::toggled, this, [this](bool v) { _ativa = v; });
    linhaAtiva->addWidget(_interruptor);
    coluna->addLayout(linhaAtiva);
    coluna->addStretch();
    const QString estiloDoCampo =
        u"background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 6px 8px;"_s.arg(
            tema::css(c.campo), tema::css(c.naSuperficie), tema::css(c.contorno));
    // On focus the border grows by one pixel and the padding shrinks by one: 1 + 6 and 2 + 5 both
    // make 7. The text therefore does not move when a field gains focus.
    const QString foco = u"border: 2px solid %1; padding: 5px 7px;"_s.arg(tema::css(c.primaria));
    // Inside this loop `campo` is the widget, hiding the helper function of the same name.
    for (QWidget* campo : {static_cast<QWidget*>(_titulo), static_cast<QWidget*>(_hora)})
        campo->setStyleSheet(u"QLineEdit { %1 } QLineEdit:focus { %2 }"_s.arg(estiloDoCampo, foco));
    _instrucao->setStyleSheet(
        u"QPlainTextEdit { %1 } QPlainTextEdit:focus { %2 }"_s.arg(estiloDoCampo, foco));

    area->setWidget(conteudo);
    fora->addWidget(area, 1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    QPushButton* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"sinapse-rotina-cancelar"_s);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    botoes->addWidget(cancelar);
    QPushButton* salvarBotao = componentes::botao(idioma::t(u"Salvar"_s), "preenchido");
    salvarBotao->setObjectName(u"sinapse-rotina-salvar"_s);
    connect(salvarBotao, &QPushButton::clicked, this, [this] { salvar(); });
    botoes->addWidget(salvarBotao);
    fora->addLayout(botoes);

    // Must come after the controls are built, since _atualizar() uses the combos and the rows
    // without checking for null.
    _atualizar();
    // The width is the fixed 420 of the content plus the outer layout's left and right margins, 24
    // each. Horizontal scrolling is off, so these numbers must change together.
    resize(420 + 48, 620);
}

void EditarRotina::escolherFreq(const QString& freq) {
    _freq = freq;
    _atualizar();
}

// Moving to the cloud raises a short interval, and moving back does not restore it: 15 on the
// computer becomes 30 in the cloud and stays 30 afterwards.
void EditarRotina::escolherOnde(const QString& onde) {
    _onde = onde;
    if (_onde == u"nuvem" && _minutos < kMenorNaNuvem) _minutos = kMenorNaNuvem;
    _atualizar();
}

// The list is refilled each time because it depends on both _minutos and _onde. A stored value
// outside the usual choices, such as 45, leaves the list once another is picked.
void EditarRotina::_montarIntervalos() {
    _intervalo->clear();
    for (const int m : opcoesDeIntervalo(_minutos)) {
        _intervalo->addItem(textoDoIntervalo(m), m);
        // The cloud does not run every 15 minutes.
        if (m == kMenorIntervalo && _onde != u"pc")
            if (auto* modelo = qobject_cast<QStandardItemModel*>(_intervalo->model()))
                modelo->item(_intervalo->count() - 1)->setEnabled(false);
    }
    // The lookup succeeds because opcoesDeIntervalo() includes the value it is given.
    _intervalo->setCurrentIndex(_intervalo->findData(_minutos));
}

// Brings the controls in line with the fields; call it after changing _freq, _minutos or _onde.
// The hour row shows for every frequency except the interval, and the weekday row for the weekly
// one.
void EditarRotina::_atualizar() {
    _montarIntervalos();
    _linhaDoIntervalo->setVisible(_freq == u"intervalo");
    _linhaDaHora->setVisible(_freq != u"intervalo");
    _linhaDoDia->setVisible(_freq == u"semanal");
    // A place that is neither item gives -1 and shows as the first one, the cloud. _onde itself is
    // left alone and salvar() writes it back unchanged.
    _lugar->setCurrentIndex(std::max(0, _lugar->findData(_onde)));
}

bool EditarRotina::salvar() {
    const QString titulo = _titulo->text().trimmed();
    const QString instrucao = _instrucao->toPlainText().trimmed();
    // The hour is checked even while hidden: it holds the earlier hour or "08:00".
    if (titulo.isEmpty() || instrucao.isEmpty() || !horaValida(_hora->text())) return false;
    RotinaDaSinapse r;
    // An edited routine keeps its id, so it remains the same routine for whoever receives it; a
    // new one gets an id made from the clock.
    r.id = _original ? _original->id : u"r"_s + QString::number(relogio::agoraUs());
    r.titulo = titulo;
    r.instrucao = instrucao;
    Json quando{{"freq", json::js(_freq)}};
    // The minutes are written for the interval frequency alone. The hour and the weekday are
    // written whatever the frequency, so the constructor finds them again if the person later
    // changes it.
    if (_freq == u"intervalo") quando["minutos"] = _minutos;
    quando["hora"] = json::js(_hora->text());
    quando["dia_semana"] = _dia;
    r.quando = quando;
    r.onde = _onde;
    // A routine that already runs on some computer keeps that device, so editing it elsewhere does
    // not move it here. One brought from the cloud, a new one, or one with no device recorded gets
    // _aparelho.
    if (_onde == u"pc")
        r.aparelho = _original && _original->onde == u"pc" && !_original->aparelho.isEmpty()
                         ? _original->aparelho
                         : _aparelho;
    r.ativa = _ativa;
    r.ultima = 0;
    r.proxima = 0;
    // Set before accept(), because accept() emits finished, and the coroutine waiting on it reads
    // resultado().
    _resultado = r;
    accept();
    return true;
}

namespace sinapse_page {

QCoro::Task<std::optional<RotinaDaSinapse>>
editarRotina(QWidget* contexto, std::optional<RotinaDaSinapse> rotina, QString aparelho) {
    // The dialog is a child of the context's window and can be destroyed with it during the wait,
    // so it is held through a QPointer and checked again afterwards.
    QPointer<EditarRotina> dialogo =
        new EditarRotina(std::move(rotina), std::move(aparelho), contexto ? contexto->window() : nullptr);
    // The result is read after the dialog closes, so closing must not delete it.
    dialogo->setAttribute(Qt::WA_DeleteOnClose, false);
    dialogo->open();
    co_await qCoro(dialogo.data(), &QDialog::finished);
    if (!dialogo) co_return std::nullopt;
    std::optional<RotinaDaSinapse> r =
        dialogo->result() == QDialog::Accepted ? dialogo->resultado() : std::nullopt;
    // Deletion is deferred because the coroutine may be resuming from inside the dialog's own
    // finished signal. The result was copied out above.
    dialogo->deleteLater();
    co_return r;
}

} // namespace sinapse_page
