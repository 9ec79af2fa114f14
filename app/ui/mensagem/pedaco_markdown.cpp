#include "ui/mensagem/pedaco_markdown.h"

#include "core/diagnostico/vigia_de_travamento.h"
#include "core/ferramentas/referencia_arquivo.h"
#include "core/texto/bloco_texto_editavel.h"
#include "core/texto/idioma.h"
#include "core/texto/links_no_texto.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/base/fora_da_folha.h"
#include "ui/base/tema.h"
#include "ui/mensagem/bloco_de_codigo.h"
#include "ui/mensagem/bloco_de_texto_editavel.h"
#include "ui/mensagem/citacoes.h"
#include "ui/mensagem/coluna_de_pecas.h"
#include "ui/mensagem/links_da_conversa.h"
#include "ui/mensagem/lista_de_mensagens.h"
#include "ui/mensagem/previa_flutuante.h"
#include "ui/mensagem/tabela_da_conversa.h"
#include "ui/mensagem/texto_rico.h"

#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace pedaco_markdown {

bool imagemSensivel(const QString& destino) {
    const QUrl url(destino.trimmed());
    return url.isValid() && url.fragment().toLower() == u"lumora-sensitive";
}

int tamanhoDoCodigoEmLinha(double tamanhoDoCorpo) {
    return qMax(11, qRound(tamanhoDoCorpo > 0 ? tamanhoDoCorpo : 15) - 1);
}

int numeroDeCitacao(const QString& visivel) {
    static const QRegularExpression r(u"^\\[?(\\d{1,2})\\]?$"_qs);
    const auto m = r.match(visivel);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace pedaco_markdown

namespace {
QString falso(bool b) {
    return b ? u"true"_qs : u"false"_qs;
}
} // namespace

VistaDoPedaco::VistaDoPedaco(const QString& texto, const QString& chave,
                             const QHash<QString, int>& anteriores, const EntradasDoTrecho& e, QWidget* pai,
                             const SessaoDaConta& sessao, const Provedores& provedores)
    : QWidget(pai), _sessao(sessao), _provedores(provedores), _texto(texto), _chave(chave),
      _anteriores(anteriores), _estilo(markdown::EstiloDoMarkdown::daDensidade(e.compacta)) {
    VigiaDeTravamento::marcar(texto.size() <= 8000 ? u"markdown:montar"_qs : u"markdown:bloco-longo"_qs);
    _idDoBloco = e.idDoBloco;
    _sufixoDoNome = falso(e.compacta) + u':' + falso(e.linksEmEtiqueta);
    const QString sufixo = _idDoBloco + u':' + chave + u':' + _sufixoDoNome;
    setObjectName(u"montagem-markdown:"_qs + sufixo);
    // Draws nothing of its own: grown, only what comes into its new part is painted.
    setAttribute(Qt::WA_StaticContents);

    const markdown::EstiloDoMarkdown& estilo = _estilo;
    const tema::Cores& cores = tema::atual().cores();
    markdown::GanchosDoMarkdown g;

    g.link = [fontes = e.fontes, etiqueta = e.linksEmEtiqueta,
              cores](const QString& visivel, const QString& html, const QString& destino) {
        const int n = pedaco_markdown::numeroDeCitacao(visivel);
        if (n >= 1 && n <= fontes.size()) {
            const auto daFonte = links_da_conversa::uriWebSeguraDaConversa(fontes.at(n - 1).link);
            const auto doLink = links_da_conversa::uriWebSeguraDaConversa(destino);
            if (daFonte && doLink && *daFonte == *doLink)
                return markdown::LinkNaLinha{
                    u"<span style=\"background-color:"_qs + tema::css(cores.containerMaisAlto) +
                        u"; color:"_qs + tema::css(cores.naSuperficieVariante) +
                        u"; font-size:small;\">&nbsp;"_qs +
                        citacoes::rotuloCurtoDaFonte(citacoes::rotuloDaFonteInline(fontes.at(n - 1), n))
                            .toHtmlEscaped() +
                        u"&nbsp;</span>"_qs,
                    u"citacao"_qs};
        }
        if (const auto caminho = referencia_arquivo::caminhoDaReferencia(destino)) {
            const auto linha = links_da_conversa::linhaDaReferenciaDaConversa(destino, visivel);
            auto chip = std::make_shared<ChipArquivoDaConversa>(*caminho, linha);
            return markdown::LinkNaLinha{u"<span style=\"background-color:"_qs +
                                             tema::css(cores.superficieVariante) + u";\">&nbsp;"_qs +
                                             chip->titulo().toHtmlEscaped() + u"&nbsp;</span>"_qs,
                                         u"arquivo"_qs, chip};
        }
        auto link = std::make_shared<LinkDaConversa>(visivel, destino, etiqueta);
        if (etiqueta)
            return markdown::LinkNaLinha{u"<span style=\"background-color:"_qs + tema::css(cores.hover) +
                                             u";\">&nbsp;"_qs + html + u"&nbsp;</span>"_qs,
                                         u"link"_qs, link};
        return markdown::LinkNaLinha{u"<u>"_qs + html + u"</u>"_qs, u"link"_qs, link};
    };

    g.aoAtivarLink = [this](const QString& destino, const QString& titulo) {
        Q_EMIT linkAtivado(destino, titulo);
    };

    g.codigoEmLinha = [estilo, cores](const QString& codigo) -> QString {
        const bool arquivo = links_da_conversa::tipoReferenciaDaConversa(codigo) ==
                             links_da_conversa::TipoReferenciaDaConversa::arquivo;
        const int tamanho = pedaco_markdown::tamanhoDoCodigoEmLinha(estilo.tamanhoDoCorpo);
        QColor fundo = cores.naSuperficie;
        fundo.setAlphaF(0.07);
        return u"<span style=\"font-family:monospace; font-size:"_qs + QString::number(tamanho) +
               u"px; color:"_qs + tema::css(arquivo ? cores.primaria : cores.naSuperficieVariante) +
               u"; background-color:"_qs + tema::css(fundo) + u";\">"_qs + codigo.toHtmlEscaped() +
               u"</span>"_qs;
    };

    // The hooks outlive this constructor: they hold the counts they need, not the caller's,
    // and only the entries they read. The entries carry the whole stretch's text: a hook
    // holding them would keep the text as it was when this piece was built alive for as
    // long as the piece, one version per settled piece of a long answer.
    g.blocoDeCodigo = [this, salvarBloco = e.aoSalvarBloco, idDoBloco = e.idDoBloco, escuro = e.escuro](
                          const QString& linguagem, const QString& codigo, QWidget* pai) -> QWidget* {
        if (bloco_texto_editavel::infoEditavel(linguagem)) {
            const int n = _anteriores.value(codigo, 0) + _editaveis.value(codigo, 0);
            _editaveis[codigo] += 1;
            SalvarTextoDoBloco salvar;
            if (salvarBloco)
                salvar = [s = salvarBloco, n](QString atual, QString novo) {
                    return s(std::move(atual), std::move(novo), n);
                };
            return new BlocoDeTextoEditavel(
                codigo, u"texto-editavel:"_qs + idDoBloco + u':' + QString::number(n), std::move(salvar), pai);
        }
        return new BlocoDeCodigo(linguagem, codigo, escuro, pai);
    };

    // A plain code block of the drawing before shows the new code; an editable one is
    // counted, so it is always made anew.
    g.reaproveitarBlocoDeCodigo = [escuro = e.escuro](QWidget* antigo, const QString& linguagem,
                                                     const QString& codigo) {
        auto* b = qobject_cast<BlocoDeCodigo*>(antigo);
        return b && !bloco_texto_editavel::infoEditavel(linguagem) && b->redefinir(linguagem, codigo, escuro);
    };

    // An administrator may keep a sensitive web image of a finished answer on this computer.
    const bool guardaImagens = !e.conversaId.isEmpty() && !e.emTransmissao && e.souAdmin;
    g.imagem = [this, guardaImagens](const QString& destino, QWidget* pai) -> QWidget* {
        _temImagem = true;
        const bool sensivel = pedaco_markdown::imagemSensivel(destino);
        const bool podeGuardar = sensivel && guardaImagens;
        ImagemDaConversa::SalvarPrivado salvar;
        if (podeGuardar) salvar = [destino] { return visualizador_de_imagens::salvarNaAreaPrivada(destino); };
        return new ImagemDaConversa({destino}, 0, u"image/jpeg"_qs, sensivel, std::nullopt, std::move(salvar),
                                    _sessao, _provedores, pai);
    };

    g.tabela = [this, estilo,
                id = e.conversaId](const QList<markdown::LinhaDaTabela>& linhas,
                                   const QList<markdown::TextoSemMatematica::Formula>& formulas,
                                   QWidget* pai) -> QWidget* {
        auto* t = new TabelaDaConversa(linhas, estilo, id, formulas, pai);
        connect(t, &TabelaDaConversa::linkAtivado, this, [this](const QString& ancora) {
            if (ancora.startsWith(u"#l"_qs)) _markdown->ativarLink(ancora.mid(2).toInt());
        });
        return t;
    };

    // Tells the column of pieces it sits in of every change inside it.
    auto* coluna = new CamadaDaPeca(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    // One drawing: no spacing to ask the style for.
    coluna->setSpacing(0);
    _citacoes = new CitacoesNoTexto(this);
    connect(_citacoes, &CitacoesNoTexto::abrirPedido, this, &VistaDoPedaco::linkAtivado);
    _markdown = new markdown::VistaMarkdown(links_no_texto::normalizarLinksMarkdown(texto, true), estilo,
                                            std::move(g), this);
    _markdown->setObjectName(u"markdown:"_qs + sufixo);
    coluna->addWidget(_markdown);
    _previa = new PreviaFlutuante(this);
    _ligarTextos(e.fontes);
    // Given the width its column announced before it is shown: shown at Qt's default width
    // for a new child, its layout would first place every text, table and code block in a
    // column 100 pixels wide, and lay each text out there before it gets its real width. The
    // height is its column's to give; nothing is measured here.
    if (const int largura = TextoRico::larguraPrevista(); largura > 0 && !testAttribute(Qt::WA_Resized))
        resize(largura, height());
}

bool VistaDoPedaco::event(QEvent* evento) {
    return tema::foraDaFolha(evento) || QWidget::event(evento);
}

void VistaDoPedaco::_ligarTextos(const QList<WebSource>& fontes) {
    // A citation chip in running text shows its source's card while the pointer rests on
    // it; a web link shows its page's preview after 350 ms, or at once on a long press.
    const auto linkWeb = [this](int i) -> std::optional<QUrl> {
        const auto& links = _markdown->links();
        if (i < 0 || i >= links.size() || links.at(i).tipo != u"link") return std::nullopt;
        const auto uri = links_da_conversa::uriWebSeguraDaConversa(links.at(i).destino);
        // An address with user information is never opened, so its page is not asked for.
        if (!uri || !uri->userInfo().isEmpty()) return std::nullopt;
        return uri;
    };
    const auto cartaoDe = [this](int i, const QUrl& uri) -> PreviaFlutuante::Conteudo {
        const QString titulo = _markdown->links().at(i).visivel;
        return [uri, titulo]() -> QWidget* { return new CartaoPreviaDeLink(uri, titulo); };
    };
    for (TextoRico* t : _markdown->textos()) {
        // A run filled again by a new text keeps the connections it has.
        if (std::any_of(_ligados.cbegin(), _ligados.cend(), [t](const QPointer<TextoRico>& l) { return l == t; }))
            continue;
        _ligados.removeIf([](const QPointer<TextoRico>& l) { return l.isNull(); });
        _ligados.append(t);
        connect(t, &TextoRico::ancoraSobOPonteiro, this,
                [this, fontes, linkWeb, cartaoDe](const QString& ancora, const QPoint& global) {
                    const int i = ancora.startsWith(u"#l"_qs) ? ancora.mid(2).toInt() : -1;
                    const auto& links = _markdown->links();
                    if (const auto uri = linkWeb(i)) {
                        _citacoes->saiu();
                        _previa->agendar(cartaoDe(i, *uri), global);
                        return;
                    }
                    _previa->esconder();
                    if (i < 0 || i >= links.size() || links.at(i).tipo != u"citacao") {
                        _citacoes->saiu();
                        return;
                    }
                    const int n = pedaco_markdown::numeroDeCitacao(links.at(i).visivel);
                    if (n >= 1 && n <= fontes.size())
                        _citacoes->entrou(fontes.at(n - 1), n, int(fontes.size()), global);
                });
        connect(t, &TextoRico::pressaoLonga, this,
                [this, linkWeb, cartaoDe](const QString& ancora, const QPoint& global) {
                    const int i = ancora.startsWith(u"#l"_qs) ? ancora.mid(2).toInt() : -1;
                    if (const auto uri = linkWeb(i)) _previa->mostrar(cartaoDe(i, *uri), global);
                });
        connect(t, &TextoRico::linkAtivado, _previa, &PreviaFlutuante::esconder);
    }
}

void VistaDoPedaco::redefinir(const QString& texto, const QHash<QString, int>& anteriores,
                              const QList<WebSource>& fontes) {
    VigiaDeTravamento::marcar(texto.size() <= 8000 ? u"markdown:montar"_qs : u"markdown:bloco-longo"_qs);
    _texto = texto;
    // Blocks kept as drawn are not counted again: a drawing that holds editable blocks or images
    // (counted as they are drawn) draws all its blocks again.
    const bool inteiro = !_editaveis.isEmpty() || _temImagem || anteriores != _anteriores;
    _anteriores = anteriores;
    _editaveis.clear();
    _temImagem = false;
    _markdown->redefinir(links_no_texto::normalizarLinksMarkdown(texto, true, _links), _estilo, inteiro);
    _ligarTextos(fontes);
    // The space below depends on how the drawing ends: measured again.
    _medido = false;
}

void VistaDoPedaco::renomear(const QString& chave) {
    _chave = chave;
    const QString sufixo = _idDoBloco + u':' + chave + u':' + _sufixoDoNome;
    setObjectName(u"montagem-markdown:"_qs + sufixo);
    _markdown->setObjectName(u"markdown:"_qs + sufixo);
}

void VistaDoPedaco::definirSeguinte(VistaDoPedaco* seguinte) {
    // The text the next piece starts with goes on from this one's: the two pieces take the
    // height one drawing of both would (its first text may be another since it was drawn).
    if (seguinte) seguinte->_markdown->continuarDe(_markdown);
    // Settled pieces keep their neighbour from one reveal step to the next.
    if (_medido && _seguinte.data() == seguinte) return;
    _medido = true;
    _seguinte = seguinte;
    const int espaco = seguinte ? _markdown->espacoAntes(*seguinte->_markdown) : 0;
    if (espaco == _espacoAbaixo) return;
    _espacoAbaixo = espaco;
    layout()->setContentsMargins(0, 0, 0, espaco);
    // The column hears of the new height now, not when this piece's own layout request comes
    // (after the frame the list lays out for): measured short, the row would be laid out and
    // painted twice.
    updateGeometry();
    // And so does every level above it, in the list's pass of this turn (each answers from its
    // cache until asked again), ahead of the layout requests: placed before the list moves the
    // rows with their pixels, the taller piece would have everything in sight painted again.
    if (ListaDeMensagens* lista = ListaDeMensagens::daqueMostra(this)) lista->agendarDisposicao(this, true);
}
