#include "ui/mensagens/atendimento_vistas.h"

#include "core/texto/atendimento_textos.h"
#include "mensagens/atendimento_modelos.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/tema.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace atendimento_vistas {

namespace {

QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

bool verdadeiro(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_boolean() && v->get<bool>();
}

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
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _aoEscolher)
            _aoEscolher();
    }

private:
    std::function<void()> _aoEscolher;
};

} // namespace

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
    if (const Json* ids = json::campo(registro, "etiquetas"); ids && ids->is_array())
        for (const Json& id : *ids)
            doRegistro << json::formaDeTexto(id);
    for (const Json& e : etiquetas) {
        const QString id = textoDe(e, "id");
        if (!doRegistro.contains(id)) continue;
        const std::optional<quint32> cor = atendimento_modelos::corDeEtiqueta(textoDe(e, "cor"));
        auto* ponto = new QLabel;
        ponto->setObjectName(u"atendimento-resumo-cor"_s);
        ponto->setFixedSize(10, 10);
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
    auto escolha = std::make_shared<std::function<void(Json)>>(std::move(escolher));
    for (const Json& r : respostas) {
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
        t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        s->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
    rolagem->setFixedHeight(std::min(200, lista->sizeHint().height()));
    return rolagem;
}

} // namespace atendimento_vistas
