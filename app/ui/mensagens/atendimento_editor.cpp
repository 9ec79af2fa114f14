/*
 * Builds and runs the full-page form for editing canned replies, macros, labels, help articles or
 * the service settings, with the kind chosen by `_tipo`. The form works on a private JSON copy,
 * `_dados`: field handlers write into it, and structural changes write first and then call
 * `_refazer`, which draws the page again from that copy. While drawing, the field builders also
 * append a check to `_regras`, and `salvar` runs those checks before emitting `salvou`. `abrir`
 * ties the form to a panel: it waits for the optional `guardar` step, closes the panel when the
 * save is accepted, and hands the edited JSON back to its caller. A change of account reaches the
 * form through `contaMudou`, which shuts editing for good.
 */
#include "ui/mensagens/atendimento_editor.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/texto/atendimento_textos.h"
#include "mensagens/atendente/atendimento_cliente.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/esvaziar.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/aviso_mensagens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// An absent key and an explicit null both read as an empty string, so callers cannot tell them
// apart. Other values go through the JSON helper's text form, which lets ids be compared as text.
QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && !v->is_null() ? json::formaDeTexto(*v) : QString();
}

std::string chaveDe(const QString& k) {
    return k.toStdString();
}

// A whole number of the record (fractions dropped), or none.
std::optional<qint64> inteiroDe(const Json& v) {
    // Integers are taken first so that large ones do not lose digits by passing through a double.
    // A number such as 12.9 gives 12, while the text "12" gives none and leaves the caller's
    // default in force.
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number()) return static_cast<qint64>(v.get<double>());
    return std::nullopt;
}

// A chip counts as chosen by exact text comparison with these strings, so "#2563EB" typed in
// capitals matches none of them. Keep the entries in lower case with seven characters, which is
// also the limit of the colour field.
const QStringList& coresDasEtiquetas() {
    static const QStringList c{u"#2563eb"_s, u"#16a34a"_s, u"#d97706"_s,
                               u"#dc2626"_s, u"#9333ea"_s, u"#0891b2"_s};
    return c;
}

// These words do double duty: they are the keys under "sla" in the settings and, passed through
// `_t`, the section titles. Changing one here would stop the form from finding the times stored
// under the old key.
const QStringList& prioridades() {
    static const QStringList p{u"baixa"_s, u"normal"_s, u"alta"_s, u"urgente"_s};
    return p;
}

// The same string is the button's label, part of its object name and the value stored in
// "csat_canais".
const QStringList& canaisDaPesquisa() {
    static const QStringList c{u"whatsapp"_s,  u"site"_s, u"messenger"_s,
                               u"instagram"_s, u"line"_s, u"telegram"_s};
    return c;
}

// Where a kind is read, anything but the first three counts as "resolver".
QString tipoDaAcao(const Json& acao) {
    const QString t = textoDe(acao, "tipo");
    return t == u"etiquetar" || t == u"atribuir" || t == u"responder" ? t : u"resolver"_s;
}

// The first non-empty field wins, in this order. A person with an empty "nome", no "name" and the
// id "7" is shown as 7, and an empty result means that none of the three had text.
QString nomeDaPessoa(const Json& p) {
    for (const char* k : {"nome", "name", "id"})
        if (const QString n = textoDe(p, k); !n.isEmpty()) return n;
    return {};
}

// Minutes since midnight to a padded clock text: 545 gives 545 / 60 = 9 and 545 % 60 = 5, so
// "09:05". The end of the day, 1440, gives "24:00", a form that the check in `_hora` accepts on
// purpose of closing times.
QString hora(qint64 minutos) {
    return u"%1:%2"_s.arg(minutos / 60, 2, 10, QChar(u'0')).arg(minutos % 60, 2, 10, QChar(u'0'));
}

} // namespace

EditorAtendimento::EditorAtendimento(QString tipo, QString idioma, const RetratoAtendimento& retrato,
                                     std::optional<Json> registro, QList<Json> pessoas, QWidget* pai)
    : QWidget(pai), _tipo(std::move(tipo)), _idioma(std::move(idioma)), _retrato(retrato),
      _pessoas(std::move(pessoas)) {
    setObjectName(u"atendimento-editor"_s);
    // A deep copy: nothing changes in the snapshot until the page saves.
    const Json origem = _tipo == u"config" ? retrato.config : registro.value_or(Json::object());
    // Anything that is not an object becomes an empty one. The rest of the form relies on this,
    // since keyed access and `value` on a JSON array or string would throw.
    _dados = origem.is_object() ? Json::parse(origem.dump()) : Json::object();
    if (_tipo == u"config") {
        // The settings sections index these three keys directly, so a missing or null one gets its
        // empty container before the first drawing. Values already present are left as they are,
        // whatever their type; `_horarios` and `_equipes` check theirs again.
        for (const auto& [k, vazio] :
             {std::pair{"horarios", Json::object()}, std::pair{"equipes", Json::array()},
              std::pair{"csat_canais", Json::array()}})
            if (!_dados.contains(k) || _dados[k].is_null()) _dados[k] = vazio;
        // The stored hours decide the switch's first state. From then on the switch's own handler
        // in `_configuracao` updates the flag, and redraws read the flag instead of working it out
        // again.
        _horarioLigado = !_dados["horarios"].empty();
    }

    const tema::Cores& c = tema::atual().cores();
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    QToolButton* voltar = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar"_s));
    voltar->setObjectName(u"atendimento-editor-voltar"_s);
    connect(voltar, &QToolButton::clicked, this, [this] { Q_EMIT saiu(); });
    QPushButton* botaoSalvar = componentes::botao(_t(u"Salvar"_s), "preenchido");
    botaoSalvar->setObjectName(u"atendimento-editor-salvar"_s);
    connect(botaoSalvar, &QPushButton::clicked, this, [this] { salvar(); });
    _salvar = botaoSalvar;
    const QString titulo = _tipo == u"respostas"   ? _t(u"Respostas prontas"_s)
                           : _tipo == u"macros"    ? _t(u"Macros"_s)
                           : _tipo == u"etiquetas" ? _t(u"Etiquetas"_s)
                           : _tipo == u"artigos"   ? _t(u"Central de ajuda"_s)
                                                   : _t(u"Distribuição e SLA"_s);
    // The bar hands its title label back through the last argument; `contaMudou` later replaces
    // that label's text with the notice.
    raiz->addWidget(componentes::barraDePagina(voltar, titulo, {botaoSalvar}, &_titulo));
    QScrollArea* rolagem = componentes::paginaRolavel(_coluna, 820);
    rolagem->setObjectName(u"atendimento-editor-rolagem"_s);
    _rolagem = rolagem;
    raiz->addWidget(rolagem, 1);
    setStyleSheet(u"QWidget#atendimento-editor QLineEdit,QWidget#atendimento-editor QPlainTextEdit,"
                  u"QWidget#atendimento-editor QComboBox{background:%1;color:%2;border:1px solid %3;"
                  u"border-radius:8px;padding:5px 8px;}"_s.arg(tema::css(c.containerMaisAlto),
                                                               tema::css(c.naSuperficie),
                                                               tema::css(c.contornoVariante)));
    // Comes last because it fills `_coluna`, which exists once the scrolling page has been
    // created.
    _refazer();
}

QString EditorAtendimento::_t(const QString& portugues) const {
    return atendimento_textos::textoAtendimento(portugues, _idioma);
}

void EditorAtendimento::_avisar(const QString& texto) {
    visual_mensagens::avisarMensagens(this, texto);
}

// A one-way step: repeated calls return at once and nothing here turns the flag off. The title
// becomes the notice, the save button and the fields are hidden, and the flag makes `salvar`
// refuse even when it is called directly. The back button stays, so the person can still leave.
void EditorAtendimento::contaMudou() {
    if (_contaMudou) return;
    _contaMudou = true;
    _titulo->setText(_t(u"A conta mudou. Abra novamente."_s));
    _salvar->hide();
    _rolagem->hide();
    _regras.clear();
}

QLabel* EditorAtendimento::_rotulo(const QString& texto) {
    QLabel* l = componentes::textoSimples(texto, 12.5, tema::atual().cores().naSuperficieVariante);
    l->setWordWrap(true);
    return l;
}

// Adds a hidden error line below a field and returns it for the field's rule. It stays hidden
// until `salvar` finds a failure, and its object name is the field's name plus "-erro".
QLabel* EditorAtendimento::_erroSob(QVBoxLayout* onde, const QString& campo) {
    QLabel* erro = componentes::textoSimples(QString(), 12, tema::atual().cores().erro);
    erro->setObjectName(campo + u"-erro"_s);
    erro->hide();
    onde->addWidget(erro);
    return erro;
}

// Adds a labelled text field bound to `_dados[chave]`, with one line or several depending on
// `linhas`. The first text is put in before the change signal is connected, so merely opening the
// form writes nothing. The length limit also cuts the text that is shown at the start, and the
// stored value is replaced once the person edits the field.
void EditorAtendimento::_texto(QVBoxLayout* onde, const QString& rotulo, const QString& chave,
                               const QString& ajuda, int limite, int linhas, bool obrigatorio) {
    auto* bloco = new QVBoxLayout;
    bloco->setSpacing(3);
    bloco->addWidget(_rotulo(rotulo));
    const QString inicial = textoDe(_dados, chave.toUtf8().constData());
    const std::string k = chaveDe(chave);
    QWidget* campo = nullptr;
    std::function<QString()> lerTexto;
    if (linhas > 1) {
        auto* caixa = new QPlainTextEdit;
        caixa->setPlainText(inicial.left(limite));
        caixa->setTabChangesFocus(true);
        const int altura = caixa->fontMetrics().lineSpacing();
        caixa->setMinimumHeight(altura * linhas + 16);
        caixa->setMaximumHeight(altura * (linhas + 3) + 16);
        connect(caixa, &QPlainTextEdit::textChanged, this, [this, caixa, k, limite] {
            QString t = caixa->toPlainText();
            if (t.size() > limite) {
                // `QPlainTextEdit` has no length limit of its own, so the excess is cut here after
                // the edit. Signals are held back because `setPlainText` would otherwise call this
                // handler again from inside itself, and the cursor is moved because replacing the
                // text sends it to the start.
                const QSignalBlocker calado(caixa);
                caixa->setPlainText(t.left(limite));
                caixa->moveCursor(QTextCursor::End);
                t = caixa->toPlainText();
            }
            // The stored copy is trimmed while the widget keeps the spaces as typed; trimming the
            // widget too would make it impossible to type a space between two words. A redraw
            // shows the trimmed text.
            _dados[k] = json::js(t.trimmed());
        });
        lerTexto = [caixa] { return caixa->toPlainText(); };
        campo = caixa;
    } else {
        auto* linha = new QLineEdit(inicial.left(limite));
        linha->setMaxLength(limite);
        connect(linha, &QLineEdit::textChanged, this,
                [this, k](const QString& t) { _dados[k] = json::js(t.trimmed()); });
        lerTexto = [linha] { return linha->text(); };
        campo = linha;
    }
    campo->setObjectName(u"atendimento-editor-"_s + chave);
    bloco->addWidget(campo);
    if (!ajuda.isEmpty()) {
        QLabel* a = _rotulo(ajuda);
        a->setMaximumHeight(a->fontMetrics().lineSpacing() * 3 + 2);
        bloco->addWidget(a);
    }
    QLabel* erro = _erroSob(bloco, campo->objectName());
    const QString vazio = _t(u"Preencha os campos obrigatórios."_s);
    // The rule reads the widget itself, not `_dados`, so it judges what is on screen even if the
    // field was not touched. Text made up of spaces counts as empty. The reader holds a plain
    // pointer to the widget, which is why `_refazer` must drop the rules before the widgets go.
    _regras.append({erro, [lerTexto, obrigatorio, vazio]() -> std::optional<QString> {
                        if (obrigatorio && lerTexto().trimmed().isEmpty()) return vazio;
                        return std::nullopt;
                    }});
    onde->addLayout(bloco);
}

// Adds a labelled drop-down whose items pair a stored value with a shown text. It does not write
// to `_dados` itself: `mudar` receives the chosen value and decides what to store and whether to
// redraw.
void EditorAtendimento::_escolha(QVBoxLayout* onde, const QString& nome, const QString& rotulo,
                                 const QString& atual, const QList<std::pair<QString, QString>>& opcoes,
                                 std::function<void(QString)> mudar) {
    auto* bloco = new QVBoxLayout;
    bloco->setSpacing(3);
    bloco->addWidget(_rotulo(rotulo));
    auto* caixa = new QComboBox;
    caixa->setObjectName(nome);
    caixa->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    caixa->setMinimumContentsLength(12);
    if (auto* vista = qobject_cast<QListView*>(caixa->view())) vista->setTextElideMode(Qt::ElideRight);
    // Stays at -1 when the current value is not among the options, for instance a macro that
    // points to a label no longer in the snapshot. The box is then blank and its rule holds back
    // the save until something is chosen, instead of silently picking the first item.
    int escolhida = -1;
    for (const auto& [valor, texto] : opcoes) {
        if (valor == atual) escolhida = caixa->count();
        caixa->addItem(texto, valor);
    }
    caixa->setCurrentIndex(escolhida);
    // `activated` comes from the person's choice and not from `setCurrentIndex`, so the
    // preselection above does not run `mudar`. That matters because some callers redraw the whole
    // form from it.
    connect(caixa, &QComboBox::activated, this, [caixa, mudar](int i) {
        if (i >= 0) mudar(caixa->itemData(i).toString());
    });
    bloco->addWidget(caixa);
    QLabel* erro = _erroSob(bloco, nome);
    const QString vazio = _t(u"Preencha os campos obrigatórios."_s);
    QPointer<QComboBox> c(caixa);
    _regras.append({erro, [c, vazio]() -> std::optional<QString> {
                        if (!c || c->currentIndex() < 0) return vazio;
                        return std::nullopt;
                    }});
    onde->addLayout(bloco);
}

// Builds a whole-number field and returns it for the caller to place, so that two can share a row.
// Text that parses is passed to `mudar` at once, even out of range; the limits from 1 to `maximo`
// are applied by the rule when saving. With a maximum of 100, typing 250 reaches the data but
// `salvar` stops there.
QWidget* EditorAtendimento::_numero(const QString& nome, const QString& rotulo, qint64 atual,
                                    std::function<void(qint64)> mudar, qint64 maximo) {
    auto* w = new QWidget;
    auto* bloco = new QVBoxLayout(w);
    bloco->setContentsMargins(0, 0, 0, 0);
    bloco->setSpacing(3);
    bloco->addWidget(_rotulo(rotulo));
    auto* linha = new QLineEdit(QString::number(atual));
    linha->setObjectName(nome);
    linha->setFixedWidth(180);
    connect(linha, &QLineEdit::textChanged, this, [mudar](const QString& t) {
        bool ok = false;
        // Text that is not a number leaves the last parsed value in the data, so a redraw brings
        // that value back. This is the case while the field is briefly empty between two entries.
        const qint64 v = t.trimmed().toLongLong(&ok);
        if (ok) mudar(v);
    });
    bloco->addWidget(linha);
    QLabel* erro = _erroSob(bloco, nome);
    const QString vazio = _t(u"Preencha os campos obrigatórios."_s);
    QPointer<QLineEdit> l(linha);
    _regras.append({erro, [l, vazio, maximo]() -> std::optional<QString> {
                        bool ok = false;
                        // If the field is gone, `ok` stays false and the rule fails rather than
                        // passing a value that nobody can see.
                        const qint64 v = l ? l->text().trimmed().toLongLong(&ok) : 0;
                        if (!ok || v < 1 || v > maximo) return vazio;
                        return std::nullopt;
                    }});
    return w;
}

// Builds a clock field over a count of minutes since midnight. Reading while typing is loose and
// the rule at save time is strict: "9:30" already stores 9 * 60 + 30 = 570, but the save waits
// until it is written "09:30".
QWidget* EditorAtendimento::_hora(const QString& nome, qint64 minutos, std::function<void(qint64)> mudar) {
    auto* w = new QWidget;
    auto* bloco = new QVBoxLayout(w);
    bloco->setContentsMargins(0, 0, 0, 0);
    bloco->setSpacing(3);
    auto* linha = new QLineEdit(hora(minutos));
    linha->setObjectName(nome);
    linha->setFixedWidth(110);
    connect(linha, &QLineEdit::textChanged, this, [mudar](const QString& t) {
        const QStringList partes = t.split(u':');
        if (partes.size() != 2) return;
        bool okH = false, okM = false;
        const qint64 h = partes[0].toLongLong(&okH);
        const qint64 m = partes[1].toLongLong(&okM);
        if (okH && okM) mudar(h * 60 + m);
    });
    bloco->addWidget(linha);
    QLabel* erro = _erroSob(bloco, nome);
    const QString invalido = _t(u"Agendamento inválido."_s);
    QPointer<QLineEdit> l(linha);
    _regras.append({erro, [l, invalido]() -> std::optional<QString> {
                        // Two digits on both sides, from 00:00 to 23:59, plus 24:00 alone for the
                        // end of the day. "24:01" and "7:00" fail. The pattern is static so that
                        // it is built once and shared by the hour fields.
                        static const QRegularExpression forma(u"^(?:[01]\\d|2[0-3]):[0-5]\\d$|^24:00$"_s);
                        if (!l || !forma.match(l->text()).hasMatch()) return invalido;
                        return std::nullopt;
                    }});
    return w;
}

// Draws the whole form again from `_dados`, which is how added, removed and switched items appear.
// Rules go first because they hold plain pointers to error lines and inputs that are about to be
// removed; the field builders then register new ones. Whatever is not in `_dados` or in a member
// is lost at this point, so handlers must store their change before calling it.
void EditorAtendimento::_refazer() {
    _regras.clear();
    componentes::esvaziar(_coluna);
    _coluna->setSpacing(12);
    if (_tipo != u"config") _texto(_coluna, _t(u"Nome"_s), u"nome"_s);
    if (_tipo == u"respostas") _respostas(_coluna);
    if (_tipo == u"etiquetas") _etiquetas(_coluna);
    if (_tipo == u"macros") _macro(_coluna);
    if (_tipo == u"artigos") {
        _texto(_coluna, _t(u"Texto"_s), u"texto"_s, {}, 20'000, 10);
        auto* linha = new QHBoxLayout;
        auto* chave = new Interruptor;
        chave->setObjectName(u"atendimento-editor-publicado"_s);
        // Just the JSON value true turns the switch on; a missing key, null, 1 or the text "true"
        // shows it off. The stored value is not rewritten until the switch is moved.
        chave->setChecked(_dados.value("publicado", Json()) == Json(true));
        connect(chave, &QAbstractButton::toggled, this, [this](bool sim) { _dados["publicado"] = sim; });
        linha->addWidget(chave);
        linha->addWidget(
            componentes::textoSimples(_t(u"Publicado"_s), 14, tema::atual().cores().naSuperficie), 1);
        _coluna->addLayout(linha);
    }
    if (_tipo == u"config") _configuracao(_coluna);
    _coluna->addStretch(1);
}

void EditorAtendimento::_respostas(QVBoxLayout* coluna) {
    const tema::Cores& c = tema::atual().cores();
    _texto(coluna, _t(u"Atalho"_s), u"atalho"_s, {}, 40);
    // The last argument makes this text optional, so a reply can pass the form's check with the
    // body left blank.
    _texto(coluna, _t(u"Texto"_s), u"texto"_s, _t(u"Variáveis: {nome}, {agente}, {empresa}"_s), 4000, 3,
           false);
    coluna->addWidget(componentes::textoSimples(_t(u"Anexos cadastrados"_s), 14, c.naSuperficie, true));
    // The attachments are the last section, so leaving here skips nothing else. The form offers
    // those already in the snapshot and has no way to add new ones.
    if (_retrato.anexos.isEmpty()) {
        coluna->addWidget(_rotulo(_t(u"Nenhum item"_s)));
        return;
    }
    QStringList marcados;
    if (const Json* l = json::campo(_dados, "anexos"); l && l->is_array())
        for (const Json& e : *l)
            marcados << json::formaDeTexto(e);
    for (const Json& anexo : _retrato.anexos) {
        const QString id = textoDe(anexo, "id");
        auto* linha = new QHBoxLayout;
        auto* marca = new QCheckBox;
        marca->setObjectName(u"anexo-"_s + id);
        // Set before the signal is connected. In the other order, drawing a ticked box would run
        // the handler, which redraws the form, which would draw the ticked box again.
        marca->setChecked(marcados.contains(id));
        connect(marca, &QCheckBox::toggled, this, [this, id](bool sim) {
            // The list is read afresh from `_dados` and rebuilt without this id before the id is
            // added back, so ticking cannot leave duplicates. From ["a", "b"], clearing "a" gives
            // ["b"], and ticking it again gives ["b", "a"]. Ids that no longer appear in the
            // snapshot are kept.
            Json lista = Json::array();
            if (const Json* l = json::campo(_dados, "anexos"); l && l->is_array())
                for (const Json& e : *l)
                    if (json::formaDeTexto(e) != id) lista.push_back(e);
            if (sim) lista.push_back(json::js(id));
            _dados["anexos"] = lista;
            _refazer();
        });
        linha->addWidget(marca, 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(0);
        textos->addWidget(componentes::textoSimples(textoDe(anexo, "nome"), 14, c.naSuperficie));
        textos->addWidget(componentes::textoSimples(textoDe(anexo, "mime"), 12, c.naSuperficieVariante));
        linha->addLayout(textos, 1);
        coluna->addLayout(linha);
    }
}

// Offers the colour in two ways over the same "cor" key: ready-made chips, and a text field for
// another value. A chip click redraws the form so that the field and the highlighted border follow
// the choice.
void EditorAtendimento::_etiquetas(QVBoxLayout* coluna) {
    const tema::Cores& c = tema::atual().cores();
    auto* fichas = new QHBoxLayout;
    fichas->setSpacing(8);
    const QString atual = textoDe(_dados, "cor");
    for (const QString& cor : coresDasEtiquetas()) {
        auto* ficha = new QPushButton;
        ficha->setObjectName(u"cor-"_s + cor);
        ficha->setCheckable(true);
        ficha->setChecked(atual == cor);
        ficha->setFixedSize(36, 30);
        ficha->setToolTip(cor);
        ficha->setStyleSheet(u"QPushButton{border:%1px solid %2;border-radius:15px;background:%3;}"_s.arg(
            atual == cor ? u"2"_s : u"1"_s, tema::css(atual == cor ? c.primaria : c.contornoVariante),
            tema::css(c.containerMaisBaixo)));
        auto* dentro = new QHBoxLayout(ficha);
        dentro->setContentsMargins(0, 0, 0, 0);
        auto* ponto = componentes::ponto(QColor(cor), 14);
        // The dot lies on top of the button; without this it would be the widget under the pointer
        // in the middle of the chip.
        ponto->setAttribute(Qt::WA_TransparentForMouseEvents);
        dentro->addWidget(ponto, 0, Qt::AlignCenter);
        connect(ficha, &QPushButton::clicked, this, [this, cor] {
            _dados["cor"] = json::js(cor);
            _refazer();
        });
        fichas->addWidget(ficha);
    }
    fichas->addStretch(1);
    coluna->addLayout(fichas);
    _texto(coluna, _t(u"Cor"_s), u"cor"_s, {}, 7);
}

// Draws one block per action, with its type, a remove button and, where the type needs one, the
// item it refers to. The position `i` is part of the object names and of the handlers, so adding,
// removing or changing a type ends in a redraw that numbers the blocks again.
void EditorAtendimento::_macro(QVBoxLayout* coluna) {
    const tema::Cores& c = tema::atual().cores();
    QList<Json> acoes = atendimento_modelos::mapas(_dados.value("acoes", Json()));
    const auto guardar = [this](const QList<Json>& lista) {
        Json a = Json::array();
        for (const Json& e : lista)
            a.push_back(e);
        _dados["acoes"] = a;
    };
    const QList<std::pair<QString, QString>> tipos{{u"etiquetar"_s, _t(u"Etiquetar"_s)},
                                                   {u"atribuir"_s, _t(u"Atribuir"_s)},
                                                   {u"responder"_s, _t(u"Responder"_s)},
                                                   {u"resolver"_s, _t(u"Resolver"_s)}};
    for (qsizetype i = 0; i < acoes.size(); ++i) {
        const QString tipo = textoDe(acoes[i], "tipo");
        auto* bloco = new QFrame;
        const QString base = u"acao-"_s + QString::number(i);
        bloco->setObjectName(base + u'-' + tipo);
        // The selector names this very frame because `QLabel` is also a `QFrame`: without the
        // name, the background and the rounded corners would be applied to the labels inside as
        // well.
        bloco->setStyleSheet(u"QFrame#%1{background:%2;border-radius:10px;}"_s.arg(
            bloco->objectName(), tema::css(c.containerMaisBaixo)));
        auto* v = new QVBoxLayout(bloco);
        v->setContentsMargins(12, 8, 8, 10);
        auto* topo = new QHBoxLayout;
        auto* esquerda = new QVBoxLayout;
        _escolha(esquerda, base + u"-tipo"_s, _t(u"Adicionar ação"_s), tipo, tipos,
                 [this, i, acoes, guardar](QString t) {
                     QList<Json> novas = acoes;
                     // A new type starts from a bare action. The reference is kept under a
                     // different key for each type, so carrying the old fields over would leave,
                     // say, an "etiqueta" inside an "atribuir" action.
                     novas[i] = Json{{"tipo", json::js(t)}};
                     guardar(novas);
                     _refazer();
                 });
        topo->addLayout(esquerda, 1);
        QToolButton* remover = componentes::botaoDeIcone(u"lixeira"_s, _t(u"Remover ação"_s));
        remover->setObjectName(base + u"-remover"_s);
        connect(remover, &QToolButton::clicked, this, [this, i, acoes, guardar] {
            QList<Json> novas = acoes;
            novas.removeAt(i);
            guardar(novas);
            _refazer();
        });
        topo->addWidget(remover, 0, Qt::AlignTop);
        v->addLayout(topo);
        QList<std::pair<QString, QString>> opcoes;
        QString rotulo;
        // Stays null for "resolver" and for a type the form does not know, and then no second
        // drop-down is drawn. An unknown type also leaves the first drop-down blank, so its rule
        // asks for a choice before saving.
        const char* chave = nullptr;
        if (tipo == u"etiquetar") {
            rotulo = _t(u"Etiquetas"_s);
            chave = "etiqueta";
            for (const Json& e : _retrato.etiquetas)
                opcoes.append({textoDe(e, "id"), textoDe(e, "nome")});
        } else if (tipo == u"responder") {
            rotulo = _t(u"Respostas prontas"_s);
            chave = "resposta";
            for (const Json& r : _retrato.respostas)
                opcoes.append({textoDe(r, "id"), textoDe(r, "nome")});
        } else if (tipo == u"atribuir") {
            rotulo = _t(u"Agentes"_s);
            chave = "agente";
            // People whose role is "ver" are not offered as assignees. If the action already names
            // one of them, the drop-down comes up blank and must be chosen again.
            for (const Json& p : _pessoas)
                if (textoDe(p, "papel") != u"ver") opcoes.append({textoDe(p, "id"), nomeDaPessoa(p)});
        }
        if (chave) {
            const std::string k = chave;
            _escolha(v, base + u"-valor"_s, rotulo, textoDe(acoes[i], chave), opcoes,
                     [this, i, k](QString valor) {
                         // Written in place: a choice changes no field of the form.
                         Json& lista = _dados["acoes"];
                         // `n` counts object entries alone, starting from -1 so that the first
                         // object is number 0. In [null, A, B] the position 1 is therefore B, not
                         // A.
                         qsizetype n = -1;
                         for (Json& e : lista)
                             if (e.is_object() && ++n == i) e[k] = json::js(valor);
                     });
        }
        coluna->addWidget(bloco);
    }
    QPushButton* mais = componentes::botao(_t(u"Adicionar ação"_s));
    mais->setObjectName(u"atendimento-adicionar-acao"_s);
    // The limit is checked here for the button's look and again in the handler before the list
    // grows.
    mais->setEnabled(acoes.size() < kMaisAcoes);
    connect(mais, &QPushButton::clicked, this, [this, acoes, guardar] {
        if (acoes.size() >= kMaisAcoes) return;
        QList<Json> novas = acoes;
        novas.append(Json{{"tipo", "etiquetar"}});
        guardar(novas);
        _refazer();
    });
    coluna->addWidget(mais, 0, Qt::AlignLeft);
}

// Draws the service settings in order: time zone, business hours, message outside hours, teams,
// response times per priority, survey channels and daily limit. Defaults shown for missing numbers
// are display values; they enter `_dados` when the person edits the field.
void EditorAtendimento::_configuracao(QVBoxLayout* coluna) {
    const tema::Cores& c = tema::atual().cores();
    const auto titulo = [&](const QString& t) {
        coluna->addWidget(componentes::textoSimples(t, 15, c.naSuperficie, true));
    };
    _texto(coluna, _t(u"Fuso horário"_s), u"fuso"_s, {}, 80);
    auto* linha = new QHBoxLayout;
    auto* chave = new Interruptor;
    chave->setObjectName(u"atendimento-horario-comercial"_s);
    chave->setChecked(_horarioLigado);
    connect(chave, &QAbstractButton::toggled, this, [this](bool sim) {
        _horarioLigado = sim;
        // Turning the hours on starts with a single interval on day "0", which is Monday in
        // `_horarios`: 540 to 1080 minutes, or 09:00 to 18:00. Turning them off stores an empty
        // object, so the earlier intervals are gone from the copy and turning them on again starts
        // from this default.
        _dados["horarios"] = sim ? Json{{"0", Json::array({Json::array({540, 1080})})}} : Json::object();
        _refazer();
    });
    linha->addWidget(chave);
    linha->addWidget(componentes::textoSimples(_t(u"Horário comercial"_s), 14, c.naSuperficie), 1);
    coluna->addLayout(linha);
    if (_horarioLigado) _horarios(coluna);
    _texto(coluna, _t(u"Mensagem fora do horário"_s), u"fora_horario"_s, {}, 2000, 2, false);
    titulo(_t(u"Equipe"_s));
    _equipes(coluna);
    for (const QString& p : prioridades()) {
        titulo(_t(p));
        const Json* par = nullptr;
        if (const Json* sla = json::campo(_dados, "sla"); sla && sla->is_object())
            par = json::campo(*sla, p.toUtf8().constData());
        // Times are stored as a pair of seconds, first reply and then resolution. If the pair is
        // missing or does not have two entries, both fall back to their defaults; a single entry
        // that is not a number falls back alone. `par` points into `_dados`, so this helper is
        // called while drawing and not kept in a handler.
        const auto valor = [par](int i, qint64 padrao) {
            if (!par || !par->is_array() || par->size() != 2) return padrao;
            return inteiroDe((*par)[i]).value_or(padrao);
        };
        const std::string k = p.toStdString();
        // Makes the setter for one side of the pair. The setters run long after this loop, so they
        // capture the priority's key by value and look the pair up again instead of holding a
        // reference into the JSON.
        const auto mudar = [this, k](int i) {
            return [this, k, i](qint64 minutos) {
                if (!_dados.contains("sla") || !_dados["sla"].is_object()) _dados["sla"] = Json::object();
                Json& sla = _dados["sla"];
                // The pair is completed before one side is written, so editing just the first
                // reply still leaves a valid resolution time. With no pair stored, typing 30 gives
                // [1800, 86400].
                if (!sla.contains(k) || !sla[k].is_array() || sla[k].size() != 2)
                    sla[k] = Json::array({3600, 86400});
                sla[k][i] = minutos * 60;
            };
        };
        auto* par_ = new QHBoxLayout;
        par_->setSpacing(16);
        // The field works in minutes over stored seconds: 3600 is shown as 60, and typing 90
        // stores 5400. Division drops the remainder, so 90 seconds is shown as 1, but the stored
        // 90 stays until the field is edited. The upper limits are also minutes: 10,080 is seven
        // days and 43,200 is thirty.
        par_->addWidget(_numero(u"sla-"_s + p + u"-primeira"_s, _t(u"Primeira resposta (min)"_s),
                                valor(0, 3600) / 60, mudar(0), 10'080));
        par_->addWidget(_numero(u"sla-"_s + p + u"-resolucao"_s, _t(u"Resolução (min)"_s),
                                valor(1, 86400) / 60, mudar(1), 43'200));
        par_->addStretch(1);
        coluna->addLayout(par_);
    }
    titulo(_t(u"Pesquisa ao resolver"_s));
    auto* fichas = new QHBoxLayout;
    fichas->setSpacing(6);
    QStringList marcados;
    if (const Json* l = json::campo(_dados, "csat_canais"); l && l->is_array())
        for (const Json& e : *l)
            marcados << json::formaDeTexto(e);
    for (const QString& canal : canaisDaPesquisa()) {
        auto* ficha = new QPushButton(canal);
        ficha->setObjectName(u"csat-"_s + canal);
        ficha->setCheckable(true);
        ficha->setChecked(marcados.contains(canal));
        ficha->setStyleSheet(
            u"QPushButton{border:1px solid %1;border-radius:14px;padding:4px 12px;color:%2;"
            u"background:%3;}QPushButton:checked{background:%4;color:%5;border-color:%4;}"_s.arg(
                tema::css(c.contorno), tema::css(c.naSuperficie), tema::css(c.containerMaisBaixo),
                tema::css(c.primaria), tema::css(c.naPrimaria)));
        connect(ficha, &QPushButton::toggled, this, [this, canal](bool sim) {
            // Removes the channel and adds it back at the end if it was switched on, so it cannot
            // appear twice. Stored channels that have no button here are copied over untouched.
            Json lista = Json::array();
            if (const Json* l = json::campo(_dados, "csat_canais"); l && l->is_array())
                for (const Json& e : *l)
                    if (json::formaDeTexto(e) != canal) lista.push_back(e);
            if (sim) lista.push_back(json::js(canal));
            _dados["csat_canais"] = lista;
            _refazer();
        });
        fichas->addWidget(ficha);
    }
    fichas->addStretch(1);
    coluna->addLayout(fichas);
    const Json* limite = json::campo(_dados, "limite_diario");
    coluna->addWidget(_numero(
        u"atendimento-editor-limite_diario"_s, _t(u"Limite diário de destinatários"_s),
        limite ? inteiroDe(*limite).value_or(50) : 50, [this](qint64 v) { _dados["limite_diario"] = v; },
        100));
}

// Draws the seven days with their intervals, stored as "horarios"[day][interval] = [start, end] in
// minutes since midnight. It reads from copies while drawing; the handlers go back to `_dados` by
// day and position, and adding or removing an interval redraws so that the positions stay true.
void EditorAtendimento::_horarios(QVBoxLayout* coluna) {
    const tema::Cores& c = tema::atual().cores();
    // The place in this list is the stored day key, so "0" is Monday and "6" is Sunday. Reordering
    // the names would show the stored hours under the wrong days.
    static const QStringList dias{u"Seg"_s, u"Ter"_s, u"Qua"_s, u"Qui"_s, u"Sex"_s, u"Sáb"_s, u"Dom"_s};
    if (!_dados["horarios"].is_object()) _dados["horarios"] = Json::object();
    for (int d = 0; d < 7; ++d) {
        const std::string dia = std::to_string(d);
        const Json& h = _dados["horarios"];
        // `contains` must come before the lookup: through a const reference the JSON library does
        // not create a missing key, and reading one is undefined. A day without a list is drawn
        // with no intervals.
        const Json intervalos = h.contains(dia) && h[dia].is_array() ? h[dia] : Json::array();
        auto* bloco = new QVBoxLayout;
        bloco->setSpacing(4);
        auto* cabeca = new QHBoxLayout;
        cabeca->addWidget(componentes::textoSimples(_t(dias[d]), 14, c.naSuperficie, true));
        QToolButton* mais = componentes::botaoDeIcone(u"mais"_s, _t(u"Horário comercial"_s));
        mais->setObjectName(u"horario-"_s + QString::number(d) + u"-adicionar"_s);
        mais->setEnabled(static_cast<int>(intervalos.size()) < kMaisIntervalos);
        connect(mais, &QToolButton::clicked, this, [this, dia] {
            // This lookup is on the mutable object, so a day without hours is created as null and
            // then turned into a list by the next line.
            Json& lista = _dados["horarios"][dia];
            if (!lista.is_array()) lista = Json::array();
            if (static_cast<int>(lista.size()) >= kMaisIntervalos) return;
            lista.push_back(Json::array({540, 1080}));
            _refazer();
        });
        cabeca->addWidget(mais);
        cabeca->addStretch(1);
        bloco->addLayout(cabeca);
        for (int i = 0; i < static_cast<int>(intervalos.size()); ++i) {
            const Json& par = intervalos[i];
            // A missing or non-numeric end is shown as 0, that is "00:00". Nothing is written
            // until one of the two fields is edited.
            const auto ponta = [&](int j) {
                return par.is_array() && par.size() > static_cast<size_t>(j) ? inteiroDe(par[j]).value_or(0)
                                                                             : 0;
            };
            const QString base = u"horario-"_s + QString::number(d) + u'-' + QString::number(i);
            const auto escrever = [this, dia, i](int j) {
                return [this, dia, i, j](qint64 minutos) {
                    Json& p = _dados["horarios"][dia][i];
                    // An interval that is not a pair is replaced by [0, 0] before one end is
                    // written, which matches the "00:00" shown for its missing ends.
                    if (!p.is_array() || p.size() != 2) p = Json::array({0, 0});
                    p[j] = minutos;
                };
            };
            auto* linha = new QHBoxLayout;
            linha->setSpacing(8);
            linha->addWidget(_hora(base + u"-inicio"_s, ponta(0), escrever(0)), 0, Qt::AlignTop);
            linha->addWidget(componentes::textoSimples(u"–"_s, 14, c.naSuperficie), 0, Qt::AlignTop);
            linha->addWidget(_hora(base + u"-fim"_s, ponta(1), escrever(1)), 0, Qt::AlignTop);
            QToolButton* remover = componentes::botaoDeIcone(u"lixeira"_s, _t(u"Remover ação"_s));
            remover->setObjectName(base + u"-remover"_s);
            connect(remover, &QToolButton::clicked, this, [this, dia, i] {
                Json& lista = _dados["horarios"][dia];
                // The position was fixed when the row was drawn, so it is compared with the list
                // as it is now; erasing past the end of a JSON array is undefined.
                if (lista.is_array() && i < static_cast<int>(lista.size())) lista.erase(lista.begin() + i);
                _refazer();
            });
            linha->addWidget(remover, 0, Qt::AlignTop);
            linha->addStretch(1);
            bloco->addLayout(linha);
        }
        coluna->addLayout(bloco);
    }
}

// Draws one block per team with its name, the people who can belong to it and the capacity of
// those who do. Handlers find the team by its position `n` in the stored array and the person by
// id.
void EditorAtendimento::_equipes(QVBoxLayout* coluna) {
    const tema::Cores& c = tema::atual().cores();
    if (!_dados["equipes"].is_array()) _dados["equipes"] = Json::array();
    // A copy, because the loop keeps references into it while the handlers write to `_dados`.
    const Json equipes = _dados["equipes"];
    for (size_t n = 0; n < equipes.size(); ++n) {
        const Json& equipe = equipes[n];
        // Entries that are not objects are passed over, but `n` still counts them, so it remains
        // the true index in `_dados["equipes"]` that the handlers use.
        if (!equipe.is_object()) continue;
        const QString id = textoDe(equipe, "id");
        auto* bloco = new QFrame;
        bloco->setObjectName(u"equipe-"_s + id);
        bloco->setStyleSheet(u"QFrame#%1{background:%2;border-radius:10px;}"_s.arg(
            bloco->objectName(), tema::css(c.containerMaisBaixo)));
        auto* v = new QVBoxLayout(bloco);
        v->setContentsMargins(12, 10, 12, 10);
        v->addWidget(_rotulo(_t(u"Nome"_s)));
        auto* nome = new QLineEdit(textoDe(equipe, "nome"));
        nome->setObjectName(u"equipe-"_s + id + u"-nome"_s);
        // Kept as typed: the server is the one that checks team names.
        connect(nome, &QLineEdit::textChanged, this,
                [this, n](const QString& t) { _dados["equipes"][n]["nome"] = json::js(t); });
        v->addWidget(nome);
        const QList<Json> membros = atendimento_modelos::mapas(equipe.value("membros", Json()));
        for (const Json& pessoa : _pessoas) {
            // People with the role "ver" get no box. One who is already a member stays in the
            // list, because the handler below copies the other members over as they are.
            if (textoDe(pessoa, "papel") == u"ver") continue;
            const QString pid = textoDe(pessoa, "id");
            std::optional<Json> membro;
            for (const Json& m : membros)
                if (!membro && textoDe(m, "id") == pid) membro = m;
            auto* linha = new QHBoxLayout;
            auto* marca = new QCheckBox(componentes::textoDeBotao(nomeDaPessoa(pessoa)));
            marca->setObjectName(u"equipe-"_s + id + u"-pessoa-"_s + pid);
            marca->setChecked(membro.has_value());
            connect(marca, &QCheckBox::toggled, this, [this, n, pid](bool sim) {
                Json& e = _dados["equipes"][n];
                Json lista = Json::array();
                for (const Json& m : atendimento_modelos::mapas(e.value("membros", Json())))
                    if (textoDe(m, "id") != pid) lista.push_back(m);
                // A person who joins gets a capacity of 10. Clearing and ticking the box again
                // therefore resets a capacity that had been changed.
                if (sim) lista.push_back(Json{{"id", json::js(pid)}, {"capacidade", 10}});
                e["membros"] = lista;
                _refazer();
            });
            linha->addWidget(marca, 1, Qt::AlignTop);
            // The capacity field exists for members alone; the redraw after a tick is what makes
            // it appear or go away.
            if (membro) {
                const qint64 capacidade = inteiroDe(membro->value("capacidade", Json())).value_or(10);
                linha->addWidget(_numero(
                    u"equipe-"_s + id + u"-capacidade-"_s + pid, _t(u"Capacidade"_s), capacidade,
                    [this, n, pid](qint64 valor) {
                        Json& lista = _dados["equipes"][n]["membros"];
                        if (!lista.is_array()) return;
                        for (Json& m : lista)
                            if (m.is_object() && textoDe(m, "id") == pid) m["capacidade"] = valor;
                    },
                    100));
            }
            v->addLayout(linha);
        }
        coluna->addWidget(bloco);
    }
    QPushButton* mais = componentes::botao(_t(u"Adicionar equipe"_s));
    mais->setObjectName(u"atendimento-adicionar-equipe"_s);
    connect(mais, &QPushButton::clicked, this, [this] {
        // Milliseconds scaled to microseconds leave gaps between ticks for the search below: at 5
        // ms the first team is "e5000", and a second one in the same tick becomes "e5001".
        qint64 micros = relogio::agoraMs() * 1000;
        // Two teams added within one tick of the clock still get ids of their own.
        const auto usado = [this](const QString& id) {
            for (const Json& e : _dados["equipes"])
                if (e.is_object() && textoDe(e, "id") == id) return true;
            return false;
        };
        while (usado(u"e"_s + QString::number(micros)))
            ++micros;
        _dados["equipes"].push_back(
            Json{{"id", json::js(u"e"_s + QString::number(micros))}, {"nome", json::js(_t(u"Equipe"_s))}});
        _refazer();
    });
    coluna->addWidget(mais, 0, Qt::AlignLeft);
}

// Marks a save in progress. Disabling the button covers the click, and the flag covers a direct
// call to `salvar`. Whoever sets it must clear it after a refusal, or the form cannot be saved
// again.
void EditorAtendimento::definirSalvando(bool sim) {
    _salvando = sim;
    _salvar->setEnabled(!sim);
}

// Checks the form and emits `salvou`; it stores nothing itself. True means that the checks passed
// and the signal went out, not that the data was accepted, since `guardar` may still be running in
// `abrir`. False means the account changed, a save is under way or a check failed.
bool EditorAtendimento::salvar() {
    if (_contaMudou || _salvando) return false;
    bool valido = true;
    // Runs through the rules without stopping at the first failure, so the faulty fields are all
    // marked in one go. The same pass clears the message of a field that has since been corrected.
    for (const Regra& r : _regras) {
        const std::optional<QString> falha = r.falha();
        r.erro->setText(falha.value_or(QString()));
        r.erro->setVisible(falha.has_value());
        valido = valido && !falha;
    }
    if (!valido) return false;
    if (_tipo == u"macros") {
        const QList<Json> acoes = atendimento_modelos::mapas(_dados.value("acoes", Json()));
        // A macro needs at least one action, and "resolver" may stand only at the end. The loop
        // leaves the last action out: [etiquetar, resolver] passes, as does a lone resolver, while
        // [resolver, etiquetar] fails at position 0.
        bool ordem = !acoes.isEmpty();
        for (qsizetype i = 0; i + 1 < acoes.size(); ++i)
            if (tipoDaAcao(acoes[i]) == u"resolver") ordem = false;
        if (!ordem) {
            _avisar(_t(u"Preencha os campos obrigatórios."_s));
            return false;
        }
    }
    Q_EMIT salvou();
    return true;
}

// Opens the form in a panel and gives back the edited JSON, or none when the person leaves without
// an accepted save. Without `guardar` a valid form closes at once with its data; with it, the
// panel stays open until `guardar` answers true, so a refusal keeps what was typed. Without a
// client the form opens already in its account-changed state.
QCoro::Task<std::optional<Json>> EditorAtendimento::abrir(QWidget* contexto, QString tipo, QString idioma,
                                                          RetratoAtendimento retrato,
                                                          std::optional<Json> registro, QList<Json> pessoas,
                                                          QPointer<AtendimentoCliente> cliente,
                                                          std::function<QCoro::Task<bool>(Json)> guardar) {
    largura::OpcoesDoPainel forma;
    forma.largura = 1000;
    forma.altura = 1000;
    // Typed work is not dropped by a stray click beside the page.
    forma.dispensavel = false;
    // Shared rather than local because both the signal handler and the save step write to it, and
    // a save may finish after the panel has been closed by other means.
    auto resultado = std::make_shared<std::optional<Json>>();
    co_await largura::abrirPainel(
        contexto,
        [=](largura::Painel& painel) -> QWidget* {
            auto* editor = new EditorAtendimento(tipo, idioma, retrato, registro, pessoas);
            QPointer<largura::Painel> pp(&painel);
            QPointer<EditorAtendimento> ed(editor);
            QObject::connect(editor, &EditorAtendimento::salvou, editor, [pp, ed, resultado, guardar] {
                if (!ed) return;
                // A copy taken at the moment of saving: the same values go to `guardar` and, if
                // accepted, to the caller, whatever is typed during the wait.
                const Json dados = ed->dados();
                if (!guardar) {
                    *resultado = dados;
                    if (pp) pp->fechar();
                    return;
                }
                // The step takes its values as parameters and captures nothing. Parameters are
                // copied into the coroutine's frame, whereas captures would belong to this lambda
                // object, which is gone when the handler returns while the save is still waiting.
                auto passo = [](QPointer<largura::Painel> pp, QPointer<EditorAtendimento> ed, Json dados,
                                std::shared_ptr<std::optional<Json>> resultado,
                                std::function<QCoro::Task<bool>(Json)> guardar) -> QCoro::Task<> {
                    // No wait has happened since the handler checked `ed`, so it can be used
                    // directly here. After the `co_await` the editor or the panel may be gone,
                    // hence the checks that follow.
                    ed->definirSalvando(true);
                    const bool aceito = co_await guardar(dados);
                    if (ed) ed->definirSalvando(false);
                    // The button is enabled again by now and the panel stays open, so the person
                    // can correct the form and try once more.
                    if (!aceito) co_return;
                    *resultado = dados;
                    if (pp) pp->fechar();
                };
                assincrono::soltar(passo(pp, ed, dados, resultado, guardar), u"[atendimento] salvar: "_s);
            });
            QObject::connect(editor, &EditorAtendimento::saiu, editor, [pp] {
                if (pp) pp->fechar();
            });
            if (cliente) {
                QPointer<EditorAtendimento> e(editor);
                const auto seguir = [e, cliente] {
                    if (e && (!cliente || !cliente->atual())) e->contaMudou();
                };
                QObject::connect(cliente, &AtendimentoCliente::mudou, editor, seguir);
                // Run once by hand because the client may have stopped being current before the
                // connection was made, and no signal would come for that. The connection itself
                // has the editor as its context and ends with it.
                seguir();
            } else {
                editor->contaMudou();
            }
            return editor;
        },
        forma);
    // Still none if no save was accepted, which is how the caller tells leaving from saving.
    co_return *resultado;
}
