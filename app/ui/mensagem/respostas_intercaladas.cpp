#include "ui/mensagem/respostas_intercaladas.h"

#include "ui/mensagem/selecao_segura.h"

#include "core/app_state/turno/texto_publico.h"
#include "core/texto/bloco_texto_editavel.h"
#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/mensagem/resposta_transmitida.h"

#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <memory>

namespace message_view {

QList<BlocoDeAcoesIntercaladas> blocosDeAcoesIntercaladas(const QList<AcaoDaIa>& acoes,
                                                          const QList<FerramentaEmCurso>& emCurso,
                                                          qsizetype tamanhoDoTexto) {
    const qsizetype L = qMax<qsizetype>(0, tamanhoDoTexto);
    QMap<qsizetype, BlocoDeAcoesIntercaladas> grupos;
    const auto grupo = [&](qsizetype pos) -> BlocoDeAcoesIntercaladas& {
        auto it = grupos.find(pos);
        if (it == grupos.end()) it = grupos.insert(pos, BlocoDeAcoesIntercaladas{pos, {}, {}});
        return *it;
    };
    for (const AcaoDaIa& a : acoes)
        grupo(qBound<qsizetype>(0, a.aposTexto().value_or(L), L)).acoes.append(a);
    for (const FerramentaEmCurso& f : emCurso) {
        const QString rotulo = f.rotulo.trimmed();
        if (rotulo.isEmpty()) continue;
        grupo(qBound<qsizetype>(0, f.aposTexto, L)).emCurso.append(rotulo);
    }
    return grupos.values();
}

QString textoSemBibliografiaDuplicada(const QString& texto, const QList<WebSource>& fontes) {
    // Checked as a view: trimmed, a long streaming text that ends in a line break is copied.
    if (fontes.isEmpty() || QStringView(texto).trimmed().isEmpty()) return texto;
    static const QRegularExpression titulo(
        u"^[ \\t]*(?:#{1,6}[ \\t]*)?(?:fontes|sources|refer[eê]ncias|references)[ \\t]*:[ \\t]*"_qs,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QRegularExpressionMatch ultimo;
    auto it = titulo.globalMatch(texto);
    while (it.hasNext())
        ultimo = it.next();
    if (!ultimo.hasMatch()) return texto;
    const QString antes = texto.left(ultimo.capturedStart());
    static const QRegularExpression linhaEmBranco(u"\\n[ \\t]*\\n[ \\t]*$"_qs);
    if (!linhaEmBranco.match(antes).hasMatch()) return texto;

    const QString secao = texto.mid(ultimo.capturedStart()).trimmed();
    QStringList linhas = secao.split(u'\n');
    QStringList restantes;
    // The first line's text after the heading counts as a line of its own.
    const auto primeira = titulo.match(linhas.first());
    const QString resto = linhas.first().mid(primeira.hasMatch() ? primeira.capturedEnd() : 0).trimmed();
    if (!resto.isEmpty()) restantes.append(resto);
    for (int i = 1; i < linhas.size(); ++i) {
        const QString l = linhas.at(i).trimmed();
        if (!l.isEmpty()) restantes.append(l);
    }
    static const QRegularExpression marca(
        u"(?:\\[\\d+\\]|[①②③④⑤⑥⑦⑧⑨⑩⑪⑫⑬⑭⑮⑯⑰⑱⑲⑳]|https?://|\\b(?:www\\.)?[a-z0-9-]+(?:\\.[a-z0-9-]+)+\\b)"_qs,
        QRegularExpression::CaseInsensitiveOption);
    if (restantes.isEmpty()) return texto;
    for (const QString& l : std::as_const(restantes))
        if (!marca.match(l).hasMatch()) return texto;
    QString r = antes;
    while (!r.isEmpty() && r.back().isSpace())
        r.chop(1);
    return r;
}

namespace {
struct TextoPublico {
    QString entrada;
    QString saida;
    // Where the cleaning stands at the end of `entrada`: a text that only grows by a piece
    // that cannot open or close anything is cleaned by appending that piece.
    TextoPublicoProgressivo progressivo;
};
QList<std::pair<QString, TextoPublico>>& textosPublicos() {
    static QList<std::pair<QString, TextoPublico>> cache;
    return cache;
}
} // namespace

namespace {
// Of a streaming answer's text, how many of the last characters of the text it goes on from are
// compared.
constexpr qsizetype kCaudaComparada = 64;

// Whether `texto` begins with `antes`: in full, or, for a streaming answer, by the length and
// the last characters of `antes`.
bool comecaCom(const QString& texto, const QString& antes, bool transmitindo) {
    if (texto.size() < antes.size()) return false;
    if (!transmitindo) return texto.startsWith(antes);
    const qsizetype n = qMin(kCaudaComparada, antes.size());
    return QStringView(texto).mid(antes.size() - n, n) == QStringView(antes).right(n);
}
} // namespace

QString textoPublicoGuardado(const QString& mensagemId, const QString& texto, bool transmitindo) {
    auto& cache = textosPublicos();
    for (auto& [id, t] : cache) {
        if (id != mensagemId) continue;
        if (t.entrada.isSharedWith(texto) ||
            (texto.size() == t.entrada.size() && comecaCom(texto, t.entrada, transmitindo)))
            return t.saida;
        // A streamed answer grows at its end: only the new piece is looked at. Its start is
        // compared whole unless the answer is streaming, so an edit anywhere before the end is
        // cleaned in full below.
        if (texto.size() > t.entrada.size() && comecaCom(texto, t.entrada, transmitindo)) {
            TextoPublicoProgressivo p = std::move(t.progressivo);
            const int limpezas = p.limpezasCompletas();
            p.atualizar(texto);
            // The shortcut gives what a full cleaning gives; a full cleaning made against the
            // text shown before may keep that text, so it is made again from nothing below.
            if (p.limpezasCompletas() == limpezas) {
                t.entrada = texto;
                t.saida = p.publico();
                t.progressivo = std::move(p);
                return t.saida;
            }
        }
        break;
    }
    // From nothing the progressive cleaning is the full one, and it records where it stands.
    TextoPublicoProgressivo p;
    const QString saida = p.atualizar(texto);
    cache.removeIf([&](const auto& e) { return e.first == mensagemId; });
    while (cache.size() >= maximoDeTextosPublicos)
        cache.removeFirst();
    cache.append({mensagemId, {texto, saida, std::move(p)}});
    return saida;
}

void esquecerTextosPublicosParaTeste() {
    textosPublicos().clear();
}

} // namespace message_view

// ==== BlocosCongelados

QHash<QString, QPointer<QWidget>>& BlocosCongelados::de(const QString& mensagemId) {
    _ordem.removeOne(mensagemId);
    _ordem.append(mensagemId);
    while (_ordem.size() > message_view::maximoDeMensagensCongeladas)
        _mapas.remove(_ordem.takeFirst());
    return _mapas[mensagemId];
}

// ==== EscopoDaSanfona

EscopoDaSanfona::EscopoDaSanfona(const QString& chave, QWidget* filho, QWidget* pai)
    : QWidget(pai), _chave(chave), _filho(filho) {
    auto* c = new QVBoxLayout(this);
    c->setContentsMargins(0, 0, 0, 0);
    if (filho) c->addWidget(filho);
}

std::optional<QString> EscopoDaSanfona::de(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (auto* e = qobject_cast<const EscopoDaSanfona*>(p)) return e->chave();
    return std::nullopt;
}

// ==== CorpoDaResposta

namespace {
// The plain group of actions, for screens that give no builder of their own.
QWidget* grupoSimples(const QList<AcaoDaIa>& acoes, const QStringList& emCurso) {
    const tema::Cores& c = tema::atual().cores();
    auto* quadro = new QFrame();
    quadro->setObjectName(u"grupo-de-acoes"_qs);
    quadro->setStyleSheet(u"#grupo-de-acoes { background: "_qs + tema::css(c.superficieVariante) +
                          u"; border-radius: "_qs + QString::number(tema::raio::pequeno) + u"px; }"_qs);
    auto* coluna = new QVBoxLayout(quadro);
    coluna->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    coluna->setSpacing(tema::espaco::xxs);
    const auto linha = [&](const QString& texto) {
        QLabel* l = componentes::rotuloDeTexto(texto, quadro);
        l->setFont(tema::atual().fonte(tema::Papel::legenda));
        l->setStyleSheet(u"color: "_qs + tema::css(c.naSuperficieVariante) +
                         u"; background: transparent;"_qs);
        l->setWordWrap(true);
        coluna->addWidget(l);
    };
    for (const AcaoDaIa& a : acoes)
        linha((a.ok() ? u"✓ "_qs : u"✕ "_qs) + (a.rotulo().isEmpty() ? a.ferramenta() : a.rotulo()));
    for (const QString& r : emCurso)
        linha(u"… "_qs + r);
    return quadro;
}

QString identidade(const void* p) {
    return QString::number(quintptr(p), 16);
}

// A stretch counts its editable blocks from 0, the save over the whole message: a block's
// index goes on from the identical blocks in the text before the stretch.
SalvarBlocoDoTrecho contandoDesde(SalvarBlocoDoTrecho salvar, QString antes) {
    if (!salvar || antes.isEmpty()) return salvar;
    return [salvar = std::move(salvar), antes = std::move(antes)](QString atual, QString novo, int indice) {
        const int anteriores = bloco_texto_editavel::contarBlocosDeTextoEditavel(antes, atual);
        return salvar(std::move(atual), std::move(novo), indice + anteriores);
    };
}
} // namespace

CorpoDaResposta::CorpoDaResposta(QWidget* pai, std::function<BlocosCongelados&()> congelados)
    : QWidget(pai), _congelados(std::move(congelados)) {
    // Draws nothing of its own: as the answer grows, only the new part is painted.
    setAttribute(Qt::WA_StaticContents);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(tema::espaco::p);
    // The whole answer is one selectable region.
    _selecao = new SelecaoSegura(this);
}

QList<QWidget*> CorpoDaResposta::componentes() const {
    QList<QWidget*> r;
    for (int i = 0; i < _coluna->count(); ++i)
        if (QWidget* w = _coluna->itemAt(i)->widget()) r.append(w);
    return r;
}

RespostaTransmitida* CorpoDaResposta::_trecho(const EntradasDoTrecho& e, const QString& chave) {
    auto* r = new RespostaTransmitida(e);
    r->setObjectName(chave);
    connect(r, &RespostaTransmitida::linkAtivado, this, &CorpoDaResposta::linkAtivado);
    return r;
}

QWidget* CorpoDaResposta::_grupo(const EntradasDoCorpo& e, const BlocoDeAcoesIntercaladas& b, int indice) {
    const std::optional<Json> escrevendo = b.emCurso.isEmpty() ? std::nullopt : e.escrevendoAgora;
    QWidget* conteudo = e.construirFerramentas ? e.construirFerramentas(b.acoes, b.emCurso, escrevendo)
                                               : grupoSimples(b.acoes, b.emCurso);
    auto* escopo =
        new EscopoDaSanfona(e.mensagemId + u"#ferramentas-"_qs + QString::number(indice), conteudo);
    escopo->setObjectName(u"ferramentas-"_qs + QString::number(indice));
    return escopo;
}

namespace {
// Two finished bodies draw the same: the same text, sources, actions and settings. Builders
// are compared by presence: the screen gives the same ones to every build of a message.
bool mesmoCorpoFinal(const EntradasDoCorpo& a, const EntradasDoCorpo& b) {
    return !a.transmitindo && !b.transmitindo && a.ferramentasIntercaladas.isEmpty() &&
           b.ferramentasIntercaladas.isEmpty() && !a.escrevendoAgora && !b.escrevendoAgora &&
           a.mensagemId == b.mensagemId && a.conversaId == b.conversaId && a.escuro == b.escuro &&
           a.souAdmin == b.souAdmin && a.densidade == b.densidade && a.estiloDosLinks == b.estiloDosLinks &&
           bool(a.construirFerramentas) == bool(b.construirFerramentas) &&
           bool(a.aoSalvarBloco) == bool(b.aoSalvarBloco) && a.fontes == b.fontes &&
           models::mesmosObjetos(a.acoes, b.acoes) && a.texto == b.texto;
}
} // namespace

void CorpoDaResposta::definir(const EntradasDoCorpo& e) {
    if (_final && mesmoCorpoFinal(*_final, e)) return;
    if (e.transmitindo)
        _final.reset();
    else
        _final = e;
    ++_definicoes;
    const QString texto = message_view::textoPublicoGuardado(
        e.mensagemId, message_view::textoSemBibliografiaDuplicada(e.texto, e.fontes), e.transmitindo);
    const qsizetype L = texto.size();
    const bool final = !e.transmitindo;

    EntradasDoTrecho base;
    base.escuro = e.escuro;
    base.conversaId = e.conversaId;
    base.fontes = e.fontes;
    base.compacta = e.densidade == u"compact";
    base.linksEmEtiqueta = e.estiloDosLinks == u"tag";
    base.souAdmin = e.souAdmin;
    if (final) base.aoSalvarBloco = e.aoSalvarBloco;

    const QList<BlocoDeAcoesIntercaladas> grupos =
        message_view::blocosDeAcoesIntercaladas(e.acoes, e.ferramentasIntercaladas, L);

    QList<QWidget*> novos;
    QPointer<RespostaTransmitida> vivo;
    const auto continuarOuCriar = [&](EntradasDoTrecho t, const QString& chave) -> RespostaTransmitida* {
        if (_vivo && _vivo->entradas().idDoBloco == t.idDoBloco) {
            _vivo->definir(std::move(t));
            return _vivo.data();
        }
        return _trecho(t, chave);
    };

    if (grupos.isEmpty()) {
        _gruposVivos.clear();
        EntradasDoTrecho t = base;
        t.texto = texto;
        t.emTransmissao = e.transmitindo;
        t.idDoBloco = e.mensagemId + u":resposta"_qs;
        vivo = continuarOuCriar(std::move(t), e.mensagemId + u":resposta"_qs);
        novos.append(vivo);
    } else {
        auto& congelado = _congelados().de(e.mensagemId);
        QHash<QString, QPointer<QWidget>> novoMapa;
        const QString assinatura = QStringList{QString::number(e.escuro), e.densidade, e.estiloDosLinks,
                                               QString::number(final), identidade(e.fontes.constData())}
                                       .join(u'|');
        qsizetype p = 0;
        QHash<int, QPointer<QWidget>> vivosAgora;
        for (int i = 0; i < grupos.size(); ++i) {
            const BlocoDeAcoesIntercaladas& g = grupos.at(i);
            const qsizetype d = g.posicao;
            if (p < d) {
                const QString pedaco = texto.mid(p, d - p);
                const QString chave = u"texto|"_qs + QString::number(p) + u'|' + QString::number(d) + u'|' +
                                      QString::number(qHash(pedaco), 16) + u'|' + assinatura;
                QWidget* w = congelado.value(chave).data();
                if (!w) {
                    EntradasDoTrecho t = base;
                    t.aoSalvarBloco = contandoDesde(base.aoSalvarBloco, texto.left(p));
                    t.texto = pedaco;
                    t.emTransmissao = false;
                    t.idDoBloco =
                        e.mensagemId + u":trecho:"_qs + QString::number(p) + u':' + QString::number(d);
                    w = _trecho(t, u"texto-"_qs + QString::number(p) + u'-' + QString::number(d));
                }
                novoMapa.insert(chave, w);
                novos.append(w);
            }
            const bool ultimo = i == grupos.size() - 1;
            if (ultimo || !g.emCurso.isEmpty()) {
                // The same group's scope takes its new state in place when its content can.
                QWidget* w = nullptr;
                if (auto* escopo = qobject_cast<EscopoDaSanfona*>(_gruposVivos.value(i).data());
                    escopo && escopo->chave() == e.mensagemId + u"#ferramentas-"_qs + QString::number(i) &&
                    escopo->property("assinatura").toString() == assinatura && e.construirFerramentas)
                    if (auto* conteudo = dynamic_cast<ConteudoDeFerramentas*>(escopo->filho())) {
                        conteudo->redefinir(g.acoes, g.emCurso,
                                            g.emCurso.isEmpty() ? std::nullopt : e.escrevendoAgora);
                        w = escopo;
                    }
                if (!w) {
                    // Built for one theme and density: another makes it again.
                    w = _grupo(e, g, i);
                    w->setProperty("assinatura", assinatura);
                }
                vivosAgora.insert(i, w);
                novos.append(w);
            } else {
                QStringList ids;
                for (const AcaoDaIa& a : g.acoes)
                    ids.append(identidade(&a.campos()));
                const QString chave =
                    u"grupo|"_qs + QString::number(i) + u'|' + ids.join(u',') + u'|' + assinatura;
                QWidget* w = congelado.value(chave).data();
                if (!w) w = _grupo(e, g, i);
                novoMapa.insert(chave, w);
                novos.append(w);
            }
            p = d;
        }
        if (p < L) {
            EntradasDoTrecho t = base;
            t.aoSalvarBloco = contandoDesde(base.aoSalvarBloco, texto.left(p));
            t.texto = texto.mid(p);
            t.emTransmissao = e.transmitindo;
            t.idDoBloco = e.mensagemId + u":cauda:"_qs + QString::number(p);
            vivo = continuarOuCriar(std::move(t), u"texto-cauda-"_qs + QString::number(p));
            novos.append(vivo);
        }
        congelado = novoMapa;
        _gruposVivos = vivosAgora;
    }

    // Components of the last build that are not in this one go.
    for (QWidget* antigo : componentes())
        if (!novos.contains(antigo)) {
            _coluna->removeWidget(antigo);
            componentes::tirarDaTela(antigo);
        }
    for (int i = 0; i < novos.size(); ++i) {
        QWidget* w = novos.at(i);
        if (_coluna->indexOf(w) != i) {
            _coluna->removeWidget(w);
            _coluna->insertWidget(i, w);
        }
        w->show();
    }
    _vivo = vivo;
}
