/*
 * Edits how the AI takes part in conversations, either as the default (_padrao) or as the mode of
 * a single place, and hands the result back as a JSON record. The constructor reads a stored
 * record into fields, _reconstruir draws the whole column from those fields, and the controls'
 * handlers write the fields back, redrawing where other controls depend on the change. Widgets are
 * thrown away at a redraw, so a value has to be in its field before _reconstruir runs. Saving
 * turns the fields into a fresh record through configuracao and emits it with salvou; abrir runs
 * the whole exchange inside a panel and returns what was saved.
 */
#include "ui/mensagens/atendente_modo.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "mensagens/atendente/atendente_estado.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/fluxo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// An absent key gives an empty string, so callers that must tell "absent" from "empty" test
// json::campo themselves, as the constructor does for the two times.
QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// Anything but an array, including an absent key, gives an empty list; a single string is not
// taken as a list of one.
QStringList textosDe(const Json& objeto, const char* chave) {
    QStringList r;
    if (const Json* v = json::campo(objeto, chave); v && v->is_array())
        for (const Json& e : *v)
            r << json::formaDeTexto(e);
    return r;
}

// Strict on type: the number 1 or the text "true" counts as false, as does an absent key. The
// scope's switches therefore start off unless the record holds a real JSON true.
bool verdadeiro(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_boolean() && v->get<bool>();
}

QString semE(QString t) {
    // Qt buttons read a single & as a shortcut mark, so "R&D" would lose its & and underline the
    // D. Doubled, as "R&&D", it is drawn as written.
    return t.replace(u'&', u"&&"_s);
}

// The two modes that need an agent. It decides whether the scope controls are drawn, whether
// saving needs an agent and whether the agent's id is written out; a new mode in which the AI
// works has to be added here.
bool iaAge(const QString& modo) {
    return modo == u"sugerir" || modo == u"automatico";
}

// Builds one rounded toggle chip. Its checked state is only a picture of the field it was built
// from: the click handlers change the field and redraw, rather than reading the chip. The colours
// are taken from the theme at build time.
QPushButton* ficha(const QString& texto, const QString& nome, bool marcada) {
    auto* b = new QPushButton(semE(texto));
    b->setObjectName(nome);
    b->setCheckable(true);
    b->setChecked(marcada);
    b->setCursor(Qt::PointingHandCursor);
    const tema::Cores& c = tema::atual().cores();
    b->setStyleSheet(
        u"QPushButton{border:1px solid %1;border-radius:14px;padding:4px 12px;color:%2;"
        u"background:transparent;}QPushButton:checked{background:%3;color:%4;border-color:%3;}"_s.arg(
            tema::css(c.contorno), tema::css(c.naSuperficie), tema::css(c.containerPrimario),
            tema::css(c.naContainerPrimario)));
    return b;
}

} // namespace

EditorDeModo::EditorDeModo(bool padrao, std::optional<Json> config, QList<Json> agentes,
                           QList<ConversaOferecida> conversas, QStringList canais, QWidget* pai)
    : QWidget(pai), _padrao(padrao), _agentes(std::move(agentes)), _ofertas(std::move(conversas)),
      _canaisOferecidos(std::move(canais)) {
    setObjectName(u"modo-editor"_s);
    const Json c = config && config->is_object() ? *config : Json::object();
    // A record without a mode differs from no record at all. For a single place, {} or a null
    // "modo" gives "desligado", while no config (or one that is not an object) gives "padrao",
    // meaning it follows the default.
    if (config && config->is_object())
        _modo = c.contains("modo") && !c["modo"].is_null() ? textoDe(c, "modo") : u"desligado"_s;
    else
        _modo = _padrao ? u"desligado"_s : u"padrao"_s;
    _agente = textoDe(c, "agente");
    // With no agent stored, the first one offered is preselected, so switching the AI on can be
    // saved without touching the agent box.
    if (_agente.isEmpty() && !_agentes.isEmpty()) _agente = textoDe(_agentes.first(), "id");
    const Json* e = json::campo(c, "escopo");
    const Json escopo = e && e->is_object() ? *e : Json::object();
    if (const Json* v = json::campo(escopo, "conversas")) _conversas = json::formaDeTexto(*v);
    // Repeated ids are dropped while order is kept: ["a","b","a"] becomes a, b.
    for (const QString& id : textosDe(escopo, "lista"))
        if (!_lista.contains(id)) _lista << id;
    _soNovos = verdadeiro(escopo, "so_novos");
    _etiquetas = textosDe(escopo, "etiquetas");
    for (const QString& k : textosDe(escopo, "canais"))
        if (!_canais.contains(k)) _canais << k;
    const Json* h = json::campo(escopo, "horario");
    const Json horario = h && h->is_object() ? *h : Json::object();
    _horarioLigado = verdadeiro(horario, "ligado");
    // A stored array replaces the initial days completely, so an empty array means no day is
    // picked; without an array the initial days stay. Entries that are not whole numbers are
    // skipped, and repeats are taken once.
    if (const Json* d = json::campo(horario, "dias"); d && d->is_array()) {
        _dias.clear();
        for (const Json& x : *d)
            if (const std::optional<qint64> n = json::inteiroExato(x); n && !_dias.contains(int(*n)))
                _dias << int(*n);
    }
    if (json::campo(horario, "inicio")) _inicio = textoDe(horario, "inicio");
    if (json::campo(horario, "fim")) _fim = textoDe(horario, "fim");
    // The zone is replaced only by a non-empty JSON string. Any other type, or an empty text,
    // leaves the field's initial zone in place.
    if (const QString f = textoDe(horario, "fuso"); !f.isEmpty() && horario.value("fuso", Json()).is_string())
        _fuso = f;

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    // With no sideways scrolling, content has to fit the panel's width, which is why the labels
    // made in _reconstruir wrap and the chips sit in flow layouts.
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setStyleSheet(tema::atual().estiloDeRolagem());
    auto* corpo = new QWidget;
    _coluna = new QVBoxLayout(corpo);
    _coluna->setContentsMargins(20, 18, 20, 18);
    _coluna->setSpacing(10);
    rolagem->setWidget(corpo);
    raiz->addWidget(rolagem);
    // Has to come last: it needs _coluna to exist and draws from the fields read above.
    _reconstruir();
}

// Reads "HH:mm" by position: two characters for the hour, then whatever follows the third for the
// minutes. An unreadable hour becomes 9 and unreadable minutes 0. If the parts make no valid time,
// a valid hour is kept with zero minutes: "08:75" gives 08:00, "25:10" gives 09:00, and an empty
// text gives 09:00.
QTime EditorDeModo::horaDe(const QString& texto) {
    bool okH = false, okM = false;
    const int h = texto.size() >= 2 ? texto.left(2).toInt(&okH) : 0;
    const int m = texto.mid(3).toInt(&okM);
    const QTime t(okH ? h : 9, okM ? m : 0);
    return t.isValid() ? t : QTime(okH && h >= 0 && h < 24 ? h : 9, 0);
}

// A mode in which the AI works needs an agent to work with, so "sugerir" with no agents offered
// cannot be saved. "desligado" and "padrao" can be saved with none.
bool EditorDeModo::podeSalvar() const {
    return !iaAge(_modo) || (!_agentes.isEmpty() && !_agente.isEmpty());
}

// Builds a new record from the fields and changes none of them. The scope is written in every
// mode, including parts whose controls are not on screen, so turning the AI off does not erase the
// choices made for it.
Json EditorDeModo::configuracao() const {
    Json lista = Json::array();
    for (const QString& id : _lista)
        lista.push_back(json::js(id));
    Json etiquetas = Json::array();
    for (const QString& e : _etiquetas)
        etiquetas.push_back(json::js(e));
    Json canais = Json::array();
    for (const QString& k : _canais)
        canais.push_back(json::js(k));
    Json escopo{{"conversas", json::js(_conversas)},
                {"lista", std::move(lista)},
                {"so_novos", _soNovos},
                {"etiquetas", std::move(etiquetas)},
                {"canais", std::move(canais)}};
    // The hours are written only while the switch is on. Off leaves "horario" out altogether, so a
    // later load starts with the switch off and the initial days and times.
    if (_horarioLigado) {
        // Office days go out in ascending order, whatever order they were picked in.
        QList<int> dias = _dias;
        // Sorts a copy, because the method is const: days picked as 4, 0, 2 go out as 0, 2, 4
        // while _dias keeps the picking order.
        std::sort(dias.begin(), dias.end());
        Json d = Json::array();
        for (int x : dias)
            d.push_back(x);
        escopo["horario"] = Json{{"ligado", true},
                                 {"dias", std::move(d)},
                                 {"inicio", json::js(_inicio)},
                                 {"fim", json::js(_fim)},
                                 {"fuso", json::js(_fuso.trimmed())}};
    }
    // The agent's id goes out empty when the mode does not use one, yet _agente keeps it, so going
    // back to "sugerir" in the same session finds the earlier choice.
    return Json{{"modo", json::js(_modo)},
                {"agente", json::js(iaAge(_modo) ? _agente : QString())},
                {"escopo", std::move(escopo)}};
}

void EditorDeModo::escolherModo(const QString& modo) {
    _modo = modo;
    _reconstruir();
}

void EditorDeModo::adicionarEtiqueta(const QString& texto) {
    // Labels are compared after trimming and lowercasing, so typing " VIP " when "vip" is already
    // there adds nothing. An empty text is ignored too.
    const QString e = texto.trimmed().toLower();
    if (!e.isEmpty() && !_etiquetas.contains(e)) _etiquetas << e;
    _reconstruir();
}

void EditorDeModo::alternarDia(int dia) {
    if (_dias.contains(dia))
        _dias.removeAll(dia);
    else
        _dias << dia;
    _reconstruir();
}

void EditorDeModo::definirHora(bool inicio, QTime hora) {
    // Zero-padded on purpose: horaDe reads fixed positions, so five past eight has to be stored as
    // "08:05" and not "8:05".
    const QString t = hora.toString(u"HH:mm"_s);
    (inicio ? _inicio : _fim) = t;
    _reconstruir();
}

QCoro::Task<> EditorDeModo::_hora(bool inicio) {
    // The editor can be destroyed while the panel is open. This pointer then turns null, and the
    // check after co_await ends the task before any member is touched.
    QPointer<EditorDeModo> eu(this);
    const QTime comeco = horaDe(inicio ? _inicio : _fim);
    const std::optional<QVariant> r = co_await largura::abrirPainel(
        this,
        [comeco](largura::Painel& painel) -> QWidget* {
            auto* w = new QWidget;
            auto* col = new QVBoxLayout(w);
            col->setContentsMargins(4, 4, 4, 4);
            auto* campo = new QTimeEdit(comeco);
            campo->setObjectName(u"modo-hora"_s);
            campo->setDisplayFormat(u"HH:mm"_s);
            col->addWidget(campo);
            auto* linha = new QHBoxLayout;
            linha->addStretch(1);
            QPointer<largura::Painel> pp(&painel);
            auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
            cancelar->setObjectName(u"modo-hora-cancelar"_s);
            auto* ok = componentes::botao(idioma::t(u"OK"_s), "preenchido");
            ok->setObjectName(u"modo-hora-ok"_s);
            QObject::connect(cancelar, &QPushButton::clicked, cancelar, [pp] {
                if (pp) pp->fechar();
            });
            QObject::connect(ok, &QPushButton::clicked, ok, [pp, campo] {
                // The chosen time becomes the panel's result, while the cancel button closes with
                // none. That difference is what the caller sees as r being set or empty.
                if (pp) pp->fechar(campo->time());
            });
            linha->addWidget(cancelar);
            linha->addWidget(ok);
            col->addLayout(linha);
            return w;
        },
        largura::OpcoesDoPainel{.largura = 320, .altura = 180});
    if (!eu || !r) co_return;
    definirHora(inicio, r->toTime());
}

void EditorDeModo::_reconstruir() {
    // takeAt hands over the layout item but not its widget, so each is disposed of separately.
    // Only widgets placed directly in _coluna are found here: a row added as a bare layout would
    // have no widget() and leave its controls behind on the body. That is why the rows below are
    // wrapped in a QWidget of their own.
    while (QLayoutItem* item = _coluna->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
    const tema::Cores& c = tema::atual().cores();
    const auto texto = [&](const QString& t, double tamanho, const QColor& cor, bool negrito = false) {
        QLabel* l = componentes::textoSimples(t, tamanho, cor, negrito);
        l->setWordWrap(true);
        return l;
    };
    const auto divisor = [&] {
        auto* d = new QFrame;
        d->setFrameShape(QFrame::HLine);
        d->setStyleSheet(u"color:%1;"_s.arg(tema::css(c.contornoVariante)));
        _coluna->addWidget(d);
    };
    _coluna->addWidget(texto(idioma::t(_padrao ? u"Padrão para as minhas caixas"_s : u"Modo desta caixa"_s),
                             18, c.naSuperficie, true));

    QStringList modos{u"desligado"_s, u"sugerir"_s, u"automatico"_s};
    // "padrao" means following the default, so it is not offered while the default itself is being
    // edited.
    if (!_padrao) modos.prepend(u"padrao"_s);
    const QHash<QString, QString> descricoes{
        {u"padrao"_s, u"Segue o que está configurado para a caixa."_s},
        {u"desligado"_s, u"A IA não lê nem responde esta conversa."_s},
        {u"sugerir"_s, u"A IA escreve um rascunho; você revisa e envia."_s},
        {u"automatico"_s,
         u"A IA responde sozinha com as informações do agente e passa para você quando não sabe."_s}};
    for (const QString& m : modos) {
        auto* opcao = new QWidget;
        auto* l = new QVBoxLayout(opcao);
        l->setContentsMargins(0, 2, 0, 2);
        l->setSpacing(0);
        auto* r = new QRadioButton(semE(atendente_estado::rotuloDoModo(m)));
        r->setObjectName(u"modo-"_s + m);
        r->setChecked(_modo == m);
        // Each mode button has its own parent widget, so Qt's automatic exclusion between sibling
        // radio buttons does not link them. The old choice is cleared by the redraw in
        // escolherModo, which checks only the button equal to _modo. The mode is captured by value
        // because the handler outlives the loop.
        connect(r, &QRadioButton::clicked, this, [this, m] { escolherModo(m); });
        l->addWidget(r);
        QLabel* d = texto(idioma::t(descricoes.value(m)), 12, c.naSuperficieVariante);
        d->setContentsMargins(26, 0, 0, 0);
        l->addWidget(d);
        _coluna->addWidget(opcao);
    }

    if (iaAge(_modo)) {
        divisor();
        if (_agentes.isEmpty()) {
            QLabel* aviso = texto(
                idioma::t(u"Crie um agente antes: sem agente, a IA não responde ninguém."_s), 13, c.erro);
            aviso->setObjectName(u"modo-sem-agente"_s);
            _coluna->addWidget(aviso);
        } else {
            _coluna->addWidget(texto(idioma::t(u"Agente"_s), 12, c.naSuperficieVariante));
            auto* caixa = new QComboBox;
            caixa->setObjectName(u"modo-agente"_s);
            for (const Json& a : _agentes)
                caixa->addItem(textoDe(a, "nome"), textoDe(a, "id"));
            caixa->setCurrentIndex(caixa->findData(_agente));
            // activated is emitted for the user's own choice and not when code sets the index.
            connect(caixa, &QComboBox::activated, this, [this, caixa](int i) {
                _agente = caixa->itemData(i).toString();
                _reconstruir();
            });
            _coluna->addWidget(caixa);
        }
        _coluna->addWidget(texto(idioma::t(u"Quando a IA age"_s), 14, c.naSuperficie, true));
        if (!_padrao) {
            auto* linha = new QWidget;
            auto* l = new QHBoxLayout(linha);
            l->setContentsMargins(0, 0, 0, 0);
            for (const auto& [valor, rotulo] :
                 {std::pair{u"todas"_s, u"Todas"_s}, std::pair{u"escolhidas"_s, u"Só as escolhidas"_s},
                  std::pair{u"exceto"_s, u"Todas, exceto"_s}}) {
                auto* r = new QRadioButton(semE(idioma::t(rotulo)));
                r->setObjectName(u"modo-conversas-"_s + valor);
                r->setChecked(_conversas == valor);
                // These buttons share one parent, so Qt keeps them exclusive; the redraw is needed
                // because the list below exists only for choices other than "todas". The value is
                // copied since the loop's pairs are gone when the click comes.
                connect(r, &QRadioButton::clicked, this, [this, v = valor] {
                    _conversas = v;
                    _reconstruir();
                });
                l->addWidget(r);
            }
            l->addStretch(1);
            _coluna->addWidget(linha);
            if (_conversas != u"todas") {
                auto* lista = new QListWidget;
                lista->setObjectName(u"modo-lista"_s);
                lista->setMaximumHeight(220);
                for (const ConversaOferecida& o : _ofertas) {
                    auto* item = new QListWidgetItem(o.nome, lista);
                    item->setData(Qt::UserRole, o.id);
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(_lista.contains(o.id) ? Qt::Checked : Qt::Unchecked);
                }
                // Connected only after the list is filled. Setting an item's id already emits
                // itemChanged, at a moment when the item has no check mark; the handler would take
                // it as unchecked and remove a stored id from _lista before its box could be
                // ticked. Ids in _lista that are not among the offered conversations are left
                // untouched and saved again.
                connect(lista, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
                    const QString id = item->data(Qt::UserRole).toString();
                    if (item->checkState() == Qt::Checked && !_lista.contains(id)) _lista << id;
                    if (item->checkState() != Qt::Checked) _lista.removeAll(id);
                });
                _coluna->addWidget(lista);
            }
        }
        const auto chave = [&](const QString& nome, const QString& titulo, const QString& sub, bool ligado,
                               std::function<void(bool)> mudar) {
            auto* linha = new QWidget;
            auto* l = new QHBoxLayout(linha);
            l->setContentsMargins(0, 4, 0, 4);
            auto* textos = new QVBoxLayout;
            textos->setSpacing(0);
            textos->addWidget(texto(titulo, 14, c.naSuperficie));
            textos->addWidget(texto(sub, 12, c.naSuperficieVariante));
            l->addLayout(textos, 1);
            auto* i = new Interruptor;
            i->setObjectName(nome);
            i->setCheckable(true);
            i->setChecked(ligado);
            i->setAccessibleName(titulo);
            // Connected after setChecked, so drawing a switch that starts on does not call its
            // handler. For the hours switch that call would queue a redraw, whose new switch would
            // queue another, without end.
            connect(i, &QAbstractButton::toggled, this, std::move(mudar));
            l->addWidget(i);
            _coluna->addWidget(linha);
        };
        chave(u"modo-so-novos"_s, idioma::t(u"Só contatos novos"_s),
              idioma::t(u"Primeira conversa nos últimos 7 dias."_s), _soNovos,
              [this](bool v) { _soNovos = v; });
        chave(u"modo-horario"_s, idioma::t(u"Só fora do expediente"_s),
              idioma::t(u"No horário de atendimento, quem responde é a equipe."_s), _horarioLigado,
              [this](bool v) {
                  _horarioLigado = v;
                  // Queued so that the switch finishes emitting its own signal before the redraw
                  // takes it off the column.
                  QMetaObject::invokeMethod(
                      this, [this] { _reconstruir(); }, Qt::QueuedConnection);
              });
        if (_horarioLigado) {
            auto* dias = new QWidget;
            auto* fluxo = new LayoutDeFluxo(6, 6, Qt::AlignLeft, dias);
            fluxo->setContentsMargins(0, 0, 0, 0);
            // A day's number is its position here: 0 is Monday and 6 is Sunday, unlike Qt's own 1
            // to 7. The same numbers are stored in "dias", so this order cannot change without
            // misreading saved records.
            const QStringList nomes{u"seg"_s, u"ter"_s, u"qua"_s, u"qui"_s, u"sex"_s, u"sáb"_s, u"dom"_s};
            for (int d = 0; d < 7; ++d) {
                QPushButton* f =
                    ficha(idioma::t(nomes[d]), u"modo-dia-"_s + QString::number(d), _dias.contains(d));
                connect(f, &QPushButton::clicked, this, [this, d] { alternarDia(d); });
                fluxo->addWidget(f);
            }
            _coluna->addWidget(dias);
            auto* linha = new QWidget;
            auto* l = new QHBoxLayout(linha);
            l->setContentsMargins(0, 0, 0, 0);
            for (const bool inicio : {true, false}) {
                QPushButton* b = componentes::botao(
                    semE(idioma::t(inicio ? u"das"_s : u"às"_s) + u' ' + (inicio ? _inicio : _fim)));
                b->setObjectName(inicio ? u"modo-inicio"_s : u"modo-fim"_s);
                connect(b, &QPushButton::clicked, this,
                        [this, inicio] { assincrono::soltar(_hora(inicio), u"[atendente] hora: "_s); });
                l->addWidget(b);
            }
            l->addSpacing(12);
            l->addWidget(texto(idioma::t(u"Fuso horário"_s), 12, c.naSuperficieVariante));
            auto* fuso = new QLineEdit(_fuso);
            fuso->setObjectName(u"modo-fuso"_s);
            // No redraw here, as it would replace the field under the user's cursor at each
            // keystroke. Spaces around the zone are kept while typing and trimmed in configuracao.
            connect(fuso, &QLineEdit::textChanged, this, [this](const QString& t) { _fuso = t; });
            l->addWidget(fuso, 1);
            _coluna->addWidget(linha);
        }
        _coluna->addWidget(texto(idioma::t(u"Só conversas com estas etiquetas (vazio = todas)"_s), 12,
                                 c.naSuperficieVariante));
        auto* etiquetas = new QWidget;
        auto* fluxo = new LayoutDeFluxo(6, 6, Qt::AlignLeft, etiquetas);
        fluxo->setContentsMargins(0, 0, 0, 0);
        for (const QString& e : _etiquetas) {
            // Drawn checked because each label listed is in force; clicking a chip removes its
            // label.
            QPushButton* f = ficha(e + u"  ×"_s, u"modo-etiqueta-"_s + e, true);
            f->setToolTip(componentes::dicaLiteral(idioma::t(u"Remover"_s)));
            connect(f, &QPushButton::clicked, this, [this, e] {
                _etiquetas.removeAll(e);
                _reconstruir();
            });
            fluxo->addWidget(f);
        }
        auto* nova = new QLineEdit;
        nova->setObjectName(u"modo-nova-etiqueta"_s);
        nova->setPlaceholderText(idioma::t(u"Nova etiqueta"_s));
        nova->setFixedWidth(160);
        connect(nova, &QLineEdit::returnPressed, this, [this, nova] {
            // The text is copied before the field is cleared. Adding the label redraws the column
            // with a new field, which is then found by name and given the focus so that several
            // labels can be typed in a row.
            const QString t = nova->text();
            nova->clear();
            adicionarEtiqueta(t);
            if (auto* outra = findChild<QLineEdit*>(u"modo-nova-etiqueta"_s)) outra->setFocus();
        });
        fluxo->addWidget(nova);
        _coluna->addWidget(etiquetas);
        // Channels are offered only for the default, and only from two upwards, since with one
        // there is nothing to choose between. An empty choice stands for all channels.
        if (_padrao && _canaisOferecidos.size() >= 2) {
            _coluna->addWidget(
                texto(idioma::t(u"Só nestes canais (vazio = todos)"_s), 12, c.naSuperficieVariante));
            auto* canais = new QWidget;
            auto* fc = new LayoutDeFluxo(6, 6, Qt::AlignLeft, canais);
            fc->setContentsMargins(0, 0, 0, 0);
            for (const QString& k : _canaisOferecidos) {
                QPushButton* f = ficha(k, u"modo-canal-"_s + k, _canais.contains(k));
                connect(f, &QPushButton::clicked, this, [this, k] {
                    if (_canais.contains(k))
                        _canais.removeAll(k);
                    else
                        _canais << k;
                    _reconstruir();
                });
                fc->addWidget(f);
            }
            _coluna->addWidget(canais);
        }
    }
    auto* salvar = componentes::botao(semE(idioma::t(u"Salvar"_s)), "preenchido");
    salvar->setObjectName(u"modo-salvar"_s);
    // Worked out once per redraw, which suffices because changing the mode or the agent redraws
    // the column.
    salvar->setEnabled(podeSalvar());
    connect(salvar, &QPushButton::clicked, this, [this] {
        if (podeSalvar()) Q_EMIT salvou(configuracao());
    });
    _coluna->addSpacing(6);
    _coluna->addWidget(salvar, 0, Qt::AlignRight);
    _coluna->addStretch(1);
}

QCoro::Task<std::optional<Json>> EditorDeModo::abrir(QWidget* contexto, bool padrao,
                                                     std::optional<Json> config, QList<Json> agentes,
                                                     QList<ConversaOferecida> conversas, QStringList canais) {
    const std::optional<QVariant> r = co_await largura::abrirPainel(
        contexto,
        [=](largura::Painel& painel) -> QWidget* {
            auto* editor = new EditorDeModo(padrao, config, agentes, conversas, canais);
            QPointer<largura::Painel> pp(&painel);
            QObject::connect(editor, &EditorDeModo::salvou, editor, [pp](const Json& c) {
                // The record travels through the panel's QVariant result as JSON text and is
                // parsed again below.
                if (pp) pp->fechar(json::texto(c));
            });
            return editor;
        },
        largura::OpcoesDoPainel{.largura = 680, .altura = 720});
    // Closing without saving gives no record, which callers must keep apart from a saved record
    // whose mode is "desligado".
    if (!r) co_return std::nullopt;
    co_return json::tentarLer(r->toString());
}
