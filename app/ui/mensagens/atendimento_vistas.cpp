/*
 * Builds the widgets that show a conversation's state, the canned-reply shortcuts, the service
 * report and the messages card, straight from JSON records. The public functions read fields
 * through small helpers that turn missing or mistyped values into an empty string, false, a dash
 * or 0, so incomplete data still yields a widget. Each call reads the theme's colours once while
 * building, except the day bars, which read them again on each paint. Nothing is stored between
 * calls: new data needs a new widget, which belongs to the parent passed in. The report view
 * relies on the campaign numbering and number formatting functions defined beside it.
 */
#include "ui/mensagens/atendimento_vistas.h"

#include "core/texto/atendimento_textos.h"
#include "core/texto/idioma.h"
#include "mensagens/atendente/atendimento_modelos.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/tema.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace atendimento_vistas {

namespace {

// An absent field gives an empty string, so callers can compare or join the result without a null
// check of their own.
QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// Only a JSON boolean true counts. A number 1 or a string "true" gives false, and the type test
// has to come before get<bool>(), which throws on another type.
bool verdadeiro(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_boolean() && v->get<bool>();
}

// Builds a rounded chip from a marker widget and a text; the layout takes the marker as a child of
// the chip, so the caller must not delete it. The name serves as both object name and style
// selector, which confines the background to the chip instead of spreading it to the labels
// inside.
QWidget* ficha(QWidget* marca, const QString& texto, const QString& nome) {
    auto* f = new QWidget;
    f->setObjectName(nome);
    auto* l = new QHBoxLayout(f);
    l->setContentsMargins(8, 3, 10, 3);
    l->setSpacing(5);
    l->addWidget(marca);
    const tema::Cores& c = tema::atual().cores();
    QLabel* t = componentes::textoSimples(texto, 12, c.naSuperficie);
    l->addWidget(t);
    f->setAttribute(Qt::WA_StyledBackground, true);
    // The two-argument arg() fills both places in one pass, so a percent sign inside the name is
    // not taken for a placeholder.
    f->setStyleSheet(
        u"QWidget#%1{background:%2;border-radius:11px;}"_s.arg(nome, tema::css(c.containerMaisAlto)));
    return f;
}

// A row of the shortcut list; a click chooses it.
class LinhaDoAtalho : public QWidget {
public:
    LinhaDoAtalho(std::function<void()> aoEscolher, QWidget* pai = nullptr)
        : QWidget(pai), _aoEscolher(std::move(aoEscolher)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Choosing on release, and only inside the row, lets the person cancel by dragging away before
    // letting go. A release that a child label ignores is passed up to the row with its position
    // mapped to the row's coordinates, so the test against rect() still holds.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _aoEscolher)
            _aoEscolher();
    }

private:
    std::function<void()> _aoEscolher;
};

// A day's bar: filled to its share of the largest day.
class BarraDoDia : public QWidget {
public:
    // The fraction is clamped before it is stored, so painting can multiply it by the width
    // directly. It is also published as a property, which makes the value readable from outside
    // without painting.
    explicit BarraDoDia(double fracao) : _fracao(std::clamp(fracao, 0.0, 1.0)) {
        setObjectName(u"atendimento-relatorio-barra"_s);
        setProperty("fracao", _fracao);
        setFixedHeight(10);
        setMinimumWidth(60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const tema::Cores& c = tema::atual().cores();
        QPainterPath fundo;
        fundo.addRoundedRect(QRectF(rect()), 5, 5);
        p.fillPath(fundo, c.containerMaisAlto);
        // A zero day shows the bare track; without this return the minimum width below would draw
        // a filled stub for it.
        if (_fracao <= 0) return;
        QPainterPath cheio;
        // The fill is at least 10 pixels wide, because two rounded ends of radius 5 need that
        // much. On a 200-pixel bar a fraction of 0.02 would give 4 pixels and is drawn as 10.
        cheio.addRoundedRect(QRectF(0, 0, std::max(10.0, width() * _fracao), height()), 5, 5);
        p.fillPath(cheio, c.primaria);
    }

private:
    double _fracao;
};

// A number of the messages card: whole (fractions dropped), 0 when absent or not a number.
qint64 inteiroDe(const Json& objeto, const char* chave) {
    // An empty result and any exception both end as 0, so one bad field cannot stop the whole card
    // from being built.
    try {
        return json::inteiroTruncado(objeto, chave).value_or(0);
    } catch (...) {
        return 0;
    }
}

QFrame* divisor() {
    auto* d = new QFrame;
    d->setFrameShape(QFrame::HLine);
    d->setStyleSheet(u"color:%1;"_s.arg(tema::css(tema::atual().cores().contornoVariante)));
    return d;
}

} // namespace

// Lays out the state chips first (late, snoozed, resolved), then one chip per label of the record.
// The states are tested independently, so several can show together, and a record with none of
// them and no known label gives an empty widget.
QWidget* resumoAtendimento(const Json& registro, const QList<Json>& etiquetas, const QString& idioma,
                           QWidget* pai) {
    const auto a = [&](const QString& pt) { return atendimento_textos::textoAtendimento(pt, idioma); };
    auto* w = new QWidget(pai);
    w->setObjectName(u"atendimento-resumo"_s);
    auto* fluxo = new LayoutDeFluxo(6, 6, Qt::AlignLeft, w);
    fluxo->setContentsMargins(0, 0, 0, 0);
    const tema::Cores& c = tema::atual().cores();
    if (verdadeiro(registro, "atrasada"))
        fluxo->addWidget(ficha(componentes::iconeFixo(u"aviso"_s, c.erro, 14), a(u"SLA atrasado"_s),
                               u"atendimento-resumo-atrasada"_s));
    if (verdadeiro(registro, "adiada"))
        fluxo->addWidget(ficha(componentes::iconeFixo(u"relogio"_s, c.naSuperficieVariante, 14),
                               a(u"Conversa adiada"_s), u"atendimento-resumo-adiada"_s));
    if (textoDe(registro, "estado") == u"resolvida")
        fluxo->addWidget(ficha(componentes::iconeFixo(u"check"_s, c.naSuperficieVariante, 14),
                               a(u"Conversa resolvida"_s), u"atendimento-resumo-resolvida"_s));
    QStringList doRegistro;
    // Record ids and catalogue ids go through the same text conversion, so both sides are compared
    // in one form. A field that is not an array leaves the list empty and no label is shown.
    if (const Json* ids = json::campo(registro, "etiquetas"); ids && ids->is_array())
        for (const Json& id : *ids)
            doRegistro << json::formaDeTexto(id);
    // Walking the catalogue rather than the record's ids fixes the order of the chips, drops ids
    // that the catalogue does not have, and shows an id repeated in the record once.
    for (const Json& e : etiquetas) {
        const QString id = textoDe(e, "id");
        if (!doRegistro.contains(id)) continue;
        const std::optional<quint32> cor = atendimento_modelos::corDeEtiqueta(textoDe(e, "cor"));
        auto* ponto = new QLabel;
        ponto->setObjectName(u"atendimento-resumo-cor"_s);
        ponto->setFixedSize(10, 10);
        // The number is read as alpha, red, green, blue: 0xFF2080C0 is an opaque 32, 128, 192.
        // Without a colour the dot takes the theme's primary one.
        const QColor qcor = cor ? QColor::fromRgba(*cor) : c.primaria;
        ponto->setProperty("cor", qcor);
        ponto->setStyleSheet(u"background:%1;border-radius:5px;"_s.arg(tema::css(qcor)));
        fluxo->addWidget(ficha(ponto, textoDe(e, "nome"), u"atendimento-resumo-etiqueta-"_s + id));
    }
    return w;
}

QWidget* atalhosAtendimento(const QList<Json>& respostas, std::function<void(Json)> escolher,
                            const QString& idioma, QWidget* pai) {
    auto* rolagem = new QScrollArea(pai);
    rolagem->setObjectName(u"atendimento-atalhos"_s);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setStyleSheet(tema::atual().estiloDeRolagem());
    auto* lista = new QWidget;
    auto* coluna = new QVBoxLayout(lista);
    coluna->setContentsMargins(0, 4, 0, 4);
    coluna->setSpacing(0);
    const tema::Cores& c = tema::atual().cores();
    // All rows share one copy of the callback through this pointer, which lives until the last row
    // is destroyed. It may be empty, so each row tests it at the click.
    auto escolha = std::make_shared<std::function<void(Json)>>(std::move(escolher));
    for (const Json& r : respostas) {
        // The reply is captured by value: the row outlives this call and cannot depend on the
        // caller's list still existing.
        auto* linha = new LinhaDoAtalho([escolha, r] {
            if (*escolha) (*escolha)(r);
        });
        linha->setObjectName(u"atalho-"_s + textoDe(r, "id"));
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(12, 4, 12, 4);
        l->setSpacing(10);
        l->addWidget(componentes::iconeFixo(u"raio"_s, c.naSuperficieVariante, 18));
        auto* textos = new QVBoxLayout;
        textos->setSpacing(0);
        const QString titulo = u"/"_s + textoDe(r, "atalho") + u" · "_s + textoDe(r, "nome");
        QLabel* t = componentes::textoSimples(titulo, 13, c.naSuperficie, true);
        t->setObjectName(u"atalho-titulo"_s);
        t->setToolTip(componentes::dicaLiteral(titulo));
        const QString corpo = textoDe(r, "texto");
        QLabel* s = componentes::textoSimples(corpo, 12, c.naSuperficieVariante);
        s->setObjectName(u"atalho-texto"_s);
        // Cut to one line each: the width is the list's, known only once laid out.
        t->setMinimumWidth(0);
        s->setMinimumWidth(0);
        // Ignoring the labels' preferred width lets a long text be cut at the row's edge.
        // Otherwise it would push the row wider than the view, and the horizontal scroll bar is
        // switched off.
        t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        s->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Line breaks become spaces, since a reply of several lines would make its row taller than
        // the others.
        s->setText(QString(corpo).replace(u'\n', u' '));
        textos->addWidget(t);
        textos->addWidget(s);
        l->addLayout(textos, 1);
        const Json* anexos = json::campo(r, "anexos");
        if (anexos && anexos->is_array() && !anexos->empty()) {
            QLabel* clipe = componentes::iconeFixo(u"anexar"_s, c.naSuperficieVariante, 16);
            clipe->setObjectName(u"atalho-anexo"_s);
            clipe->setToolTip(
                componentes::dicaLiteral(atendimento_textos::textoAtendimento(u"Anexo"_s, idioma)));
            l->addWidget(clipe);
        }
        coluna->addWidget(linha);
    }
    coluna->addStretch(1);
    rolagem->setWidget(lista);
    rolagem->setMaximumHeight(200);
    // The height is taken after all rows are in, because the size hint depends on them. A list
    // that needs 120 pixels gets 120; one that needs 500 gets 200 and scrolls.
    rolagem->setFixedHeight(std::min(200, lista->sizeHint().height()));
    return rolagem;
}

// Formats one figure. A null pointer, a non-number or a non-finite value becomes a dash, so a
// field lookup can be passed in unchecked. With tempo set the value is taken as seconds and shown
// in minutes: 90 gives "1.5 min".
QString numeroDoRelatorio(const Json* valor, bool tempo) {
    if (!valor || !valor->is_number()) return u"—"_s;
    const double v = valor->get<double>();
    if (!std::isfinite(v)) return u"—"_s;
    if (tempo) return u"%1 min"_s.arg(QString::number(v / 60.0, 'f', 1));
    // Whole values print without decimals, others with one: 4.0 gives "4" and 4.26 gives "4.3".
    // The limit stays under 2^53, where a double still holds every integer exactly, and keeps the
    // cast within qint64.
    if (v == std::round(v) && std::abs(v) < 9e15) return QString::number(qint64(v));
    return QString::number(v, 'f', 1);
}

// Returns one number per entry, in the same order, counting distinct campaigns by first
// appearance. Entries of campaigns A, A, B, A give 1, 1, 2, 1, so rows of one campaign in
// different states carry the same number.
QList<int> numerosDasCampanhas(const QList<Json>& campanhas) {
    QHash<QString, int> vistos;
    QList<int> r;
    for (const Json& c : campanhas) {
        // The separator keeps pairs apart that would join to the same text: "1" with "23" and "12"
        // with "3" give different keys.
        const QString chave = textoDe(c, "caixa") + u'|' + textoDe(c, "campanha");
        if (!vistos.contains(chave)) vistos.insert(chave, int(vistos.size()) + 1);
        r << vistos.value(chave);
    }
    return r;
}

// Builds the whole report in one scrolling column, top to bottom: totals, days, the three
// breakdowns, campaigns. A report that is not an object is treated as empty: the headings and
// total blocks still appear. Each value() call is guarded by is_object(), since it throws on other
// types.
QWidget* relatorioAtendimento(const Json& relatorio, const QString& idioma, QWidget* pai) {
    const auto a = [&](const QString& pt) { return atendimento_textos::textoAtendimento(pt, idioma); };
    const tema::Cores& c = tema::atual().cores();
    auto* rolagem = new QScrollArea(pai);
    rolagem->setObjectName(u"atendimento-relatorio"_s);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setStyleSheet(tema::atual().estiloDeRolagem());
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(10);
    const auto titulo = [&](const QString& t) {
        QLabel* l = componentes::textoSimples(t, tema::Papel::tituloDeLista, c.naSuperficie, true);
        col->addWidget(l);
        return l;
    };
    titulo(a(u"Últimos 30 dias"_s))->setObjectName(u"atendimento-relatorio-titulo"_s);

    // The default covers only a missing key. A total that is present but null comes back as null,
    // which is why it is tested again before use.
    const Json total = relatorio.is_object() ? relatorio.value("total", Json::object()) : Json::object();
    const Json vazio = Json::object();
    const Json& t = total.is_object() ? total : vazio;
    auto* blocos = new QWidget;
    auto* fluxo = new LayoutDeFluxo(10, 10, Qt::AlignLeft, blocos);
    fluxo->setContentsMargins(0, 0, 0, 0);
    // Each entry holds the name suffix, the translated label and the formatted value. The two
    // durations ask for minutes: 125 seconds reads "2.1 min".
    const QList<std::tuple<QString, QString, QString>> figuras{
        {u"volume"_s, a(u"Volume"_s), numeroDoRelatorio(json::campo(t, "volume"))},
        {u"primeira"_s, a(u"Primeira resposta"_s),
         numeroDoRelatorio(json::campo(t, "primeira_resposta_s"), true)},
        {u"resolucao"_s, a(u"Resolução"_s), numeroDoRelatorio(json::campo(t, "resolucao_s"), true)},
        {u"csat"_s, a(u"CSAT"_s), numeroDoRelatorio(json::campo(t, "csat")) + u" / 5"_s},
        {u"avaliacoes"_s, a(u"Avaliações"_s), numeroDoRelatorio(json::campo(t, "avaliacoes"))},
    };
    for (const auto& [chave, rotulo, valor] : figuras) {
        auto* bloco = new QWidget;
        bloco->setObjectName(u"atendimento-relatorio-"_s + chave);
        bloco->setAttribute(Qt::WA_StyledBackground, true);
        bloco->setStyleSheet(u"QWidget#atendimento-relatorio-%1{background:%2;border-radius:12px;}"_s.arg(
            chave, tema::css(c.containerMaisAlto)));
        bloco->setMinimumWidth(120);
        auto* l = new QVBoxLayout(bloco);
        l->setContentsMargins(14, 10, 14, 10);
        l->addWidget(componentes::textoSimples(rotulo, 12, c.naSuperficieVariante));
        QLabel* v = componentes::textoSimples(valor, 20, c.naSuperficie, true);
        v->setObjectName(u"atendimento-relatorio-valor"_s);
        l->addWidget(v);
        fluxo->addWidget(bloco);
    }
    col->addWidget(blocos);
    col->addWidget(divisor());

    const QList<Json> dias =
        atendimento_modelos::mapas(relatorio.is_object() ? relatorio.value("por_dia", Json()) : Json());
    if (dias.isEmpty()) {
        QLabel* semDados = componentes::textoSimples(a(u"Sem dados"_s), 13, c.naSuperficieVariante);
        semDados->setObjectName(u"atendimento-relatorio-sem-dados"_s);
        col->addWidget(semDados);
    }
    // A day without a numeric volume counts as 0, for the largest day and for its own bar.
    const auto volumeDe = [](const Json& d) {
        // Negative volumes also count as 0, and the finite test keeps NaN and infinity out of the
        // division that sizes the bars.
        const Json* v = json::campo(d, "volume");
        return v && v->is_number() && std::isfinite(v->get<double>()) ? std::max(0.0, v->get<double>()) : 0.0;
    };
    // Starting at 1 avoids dividing by zero when there are only empty days. With volumes 20 and 5
    // the largest is 20 and the bars get 1.0 and 0.25.
    double maior = 1;
    for (const Json& d : dias)
        maior = std::max(maior, volumeDe(d));
    for (const Json& d : dias) {
        auto* linha = new QHBoxLayout;
        linha->setSpacing(10);
        const QString dia = textoDe(d, "dia");
        // The printed figure comes from the raw field, so a day without a volume shows a dash
        // beside its empty bar, while a real zero shows "0".
        const QString volume = numeroDoRelatorio(json::campo(d, "volume"));
        QLabel* rotulo = componentes::textoSimples(dia, 12, c.naSuperficieVariante);
        rotulo->setFixedWidth(84);
        linha->addWidget(rotulo);
        auto* barra = new BarraDoDia(volumeDe(d) / maior);
        barra->setToolTip(componentes::dicaLiteral(volume));
        // The bar is painted by hand and holds no text, so the accessible name gives screen
        // readers the day and its volume.
        barra->setAccessibleName(dia + u": "_s + volume);
        linha->addWidget(barra, 1);
        QLabel* n = componentes::textoSimples(volume, 12, c.naSuperficie);
        n->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        n->setMinimumWidth(40);
        linha->addWidget(n);
        col->addLayout(linha);
    }

    const Json dimensoes =
        relatorio.is_object() ? relatorio.value("dimensoes", Json::object()) : Json::object();
    // Shared by the breakdowns and the campaigns. It appends to the report's column directly, so
    // the order of the calls is the order on screen, and rows of the same list share one object
    // name.
    const auto linhaDeLista = [&](const QString& tituloDaLinha, const QString& subtitulo, const QString& fim,
                                  const QString& nome) {
        auto* linha = new QWidget;
        linha->setObjectName(nome);
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(0, 2, 0, 2);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(0);
        QLabel* t1 = componentes::textoSimples(tituloDaLinha, 13, c.naSuperficie);
        t1->setObjectName(u"atendimento-relatorio-linha-titulo"_s);
        textos->addWidget(t1);
        QLabel* t2 = componentes::textoSimples(subtitulo, 12, c.naSuperficieVariante);
        t2->setObjectName(u"atendimento-relatorio-linha-subtitulo"_s);
        textos->addWidget(t2);
        l->addLayout(textos, 1);
        QLabel* f = componentes::textoSimples(fim, 13, c.naSuperficie, true);
        f->setObjectName(u"atendimento-relatorio-linha-fim"_s);
        l->addWidget(f);
        col->addWidget(linha);
    };
    // The first of each pair is both the key looked up in the report and the suffix of the row's
    // object name; changing it affects both. Divider and heading are added even when the list is
    // empty.
    for (const auto& [chave, rotulo] :
         {std::pair{"agente", u"Por agente"_s}, std::pair{"canal", u"Por canal"_s},
          std::pair{"etiquetas", u"Por etiqueta"_s}}) {
        col->addWidget(divisor());
        titulo(a(rotulo));
        const Json lista = dimensoes.is_object() ? dimensoes.value(chave, Json()) : Json();
        for (const Json& e : atendimento_modelos::mapas(lista)) {
            QString nome = textoDe(e, "nome");
            // Trimming serves only the test for a blank name; a name with some text is shown as it
            // came.
            if (nome.trimmed().isEmpty()) nome = a(u"Não identificado"_s);
            const QString sub = a(u"Primeira resposta"_s) + u": "_s +
                                numeroDoRelatorio(json::campo(e, "primeira_resposta_s"), true) +
                                u" · CSAT "_s + numeroDoRelatorio(json::campo(e, "csat"));
            linhaDeLista(nome, sub, textoDe(e, "volume"),
                         u"atendimento-relatorio-"_s + QString::fromLatin1(chave));
        }
    }
    col->addWidget(divisor());
    titulo(a(u"Campanhas"_s));
    const QList<Json> campanhas =
        atendimento_modelos::mapas(relatorio.is_object() ? relatorio.value("campanhas", Json()) : Json());
    const QList<int> numeros = numerosDasCampanhas(campanhas);
    for (qsizetype i = 0; i < campanhas.size(); ++i) {
        const QString estado = textoDe(campanhas[i], "estado");
        // Any other state, including a missing one, is shown as pending.
        const QString rotulo = estado == u"enviado"    ? a(u"Enviado"_s)
                               : estado == u"ignorado" ? a(u"Ignorado"_s)
                               : estado == u"incerto"  ? a(u"Incerto"_s)
                                                       : a(u"Pendente"_s);
        // The index is valid in both lists because the numbering returns exactly one number per
        // campaign entry.
        linhaDeLista(a(u"Campanha"_s) + u' ' + QString::number(numeros[i]), rotulo,
                     textoDe(campanhas[i], "total"), u"atendimento-relatorio-campanha"_s);
    }
    col->addStretch(1);
    rolagem->setWidget(w);
    return rolagem;
}

// Share of sent messages that came from the AI, as a rounded percentage: 3 of 8 is 37.5 and gives
// 38. The early return avoids dividing by zero when nothing was sent.
int parcelaDaIa(const Json& total) {
    const qint64 enviadas = inteiroDe(total, "enviadas");
    if (enviadas == 0) return 0;
    return int(std::lround(double(inteiroDe(total, "enviadas_ia")) * 100.0 / double(enviadas)));
}

// Without a response, or without an object as its total, the card is still built with zeros and
// 0%. Its texts go through idioma::t, so unlike the other views it takes no language argument.
QWidget* cartaoDeMensagens(const std::optional<Json>& resposta, QWidget* pai) {
    const tema::Cores& c = tema::atual().cores();
    auto* cartao = new QWidget(pai);
    cartao->setObjectName(u"mensagens-relatorio"_s);
    cartao->setAttribute(Qt::WA_StyledBackground, true);
    cartao->setStyleSheet(u"QWidget#mensagens-relatorio{background:%1;border-radius:12px;}"_s.arg(
        tema::css(c.containerMaisAlto)));
    auto* col = new QVBoxLayout(cartao);
    col->setContentsMargins(16, 12, 16, 14);
    col->setSpacing(10);
    col->addWidget(componentes::textoSimples(idioma::t(u"Últimos 30 dias"_s), 14, c.naSuperficie, true));
    const Json vazio = Json::object();
    // This points into the caller's response instead of copying it, which is sound because it is
    // used only during this call. The named empty object gives the reference below something to
    // bind to otherwise.
    const Json* total = resposta && resposta->is_object() ? json::campo(*resposta, "total") : nullptr;
    const Json& t = total && total->is_object() ? *total : vazio;
    auto* linha = new QHBoxLayout;
    linha->setSpacing(8);
    const QList<std::pair<QString, QString>> colunas{
        {QString::number(inteiroDe(t, "recebidas")), idioma::t(u"recebidas"_s)},
        {QString::number(inteiroDe(t, "enviadas")), idioma::t(u"enviadas"_s)},
        {QString::number(parcelaDaIa(t)) + u'%', idioma::t(u"com a IA"_s)},
        {QString::number(inteiroDe(t, "enviadas_equipe")), idioma::t(u"pela equipe"_s)},
    };
    for (const auto& [numero, rotulo] : colunas) {
        auto* coluna = new QVBoxLayout;
        coluna->setSpacing(2);
        QLabel* n = componentes::textoSimples(numero, 18, c.naSuperficie, true);
        n->setObjectName(u"mensagens-relatorio-numero"_s);
        n->setAlignment(Qt::AlignCenter);
        QLabel* r = componentes::textoSimples(rotulo, 11, c.naSuperficieVariante);
        r->setAlignment(Qt::AlignCenter);
        coluna->addWidget(n);
        coluna->addWidget(r);
        // Equal stretch gives the four columns the same share of spare width, whatever the length
        // of their numbers.
        linha->addLayout(coluna, 1);
    }
    col->addLayout(linha);
    return cartao;
}

} // namespace atendimento_vistas
