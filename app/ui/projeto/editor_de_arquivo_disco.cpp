// The editor and the file on disk: following it (watched on this computer, looked at every 3 s
// on a server or another device), taking a new text in while nothing is unsaved, the person's
// save written only over the bytes the editor read, and the choice when another writer got
// there first.

#include "ui/projeto/editor_de_arquivo.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/texto/diff_profissional.h"
#include "core/texto/idioma.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/conta/dialogos_da_conta.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The disk's answer when nothing is there.
bool arquivoAusente(const QString& falha) {
    return falha.startsWith(u"Arquivo não encontrado"_s);
}

QString semPrefixoDeExcecao(QString texto) {
    static const QRegularExpression prefixo(u"^Exception: "_s);
    return texto.remove(prefixo);
}

enum class EscolhaDoConflito { manter, usarDoDisco };

} // namespace

void EditorDeArquivo::_vigiar() {
    if (!_vigia->files().isEmpty()) _vigia->removePaths(_vigia->files());
    if (!_vigia->directories().isEmpty()) _vigia->removePaths(_vigia->directories());
    _atrasoDaVigia->stop();
    _conferenciaRemota->parar();
    if (!aberto()) return;
    if (_projeto.remoto() || _projeto.naRede()) {
        _conferenciaRemota->iniciar(editor_de_arquivo::kConferenciaRemotaMs);
        return;
    }
    // The folder too: a writer that replaces the file (a temporary renamed over it) leaves the
    // watch on the old one.
    if (QFileInfo::exists(_caminhoReal)) _vigia->addPath(_caminhoReal);
    const QString pasta = QFileInfo(_caminhoReal).absolutePath();
    if (QFileInfo(pasta).isDir()) _vigia->addPath(pasta);
}

void EditorDeArquivo::_trocarTexto(const QString& texto) {
    const int posicao = _codigo->textCursor().position();
    const int vertical = _codigo->verticalScrollBar()->value();
    const int horizontal = _codigo->horizontalScrollBar()->value();
    {
        const QSignalBlocker calado(_codigo);
        _codigo->setPlainText(texto);
    }
    _marcarPedacos();
    QTextCursor cursor = _codigo->textCursor();
    cursor.setPosition(std::clamp(posicao, 0, int(texto.size())));
    _codigo->setTextCursor(cursor);
    _codigo->verticalScrollBar()->setValue(vertical);
    _codigo->horizontalScrollBar()->setValue(horizontal);
    if (_controlador) _controlador->colorir();
}

void EditorDeArquivo::_mostrarNoDisco() {
    const bool mostrar = aberto() && _noDisco != NoDisco::igual;
    _textoDaFaixa->setText(_noDisco == NoDisco::removido
                               ? idioma::t(u"Este arquivo foi apagado ou movido no disco. Suas alterações "
                                           u"continuam aqui; salvar o cria de novo."_s)
                               : idioma::t(u"Outro programa mudou este arquivo no disco depois que você o "
                                           u"abriu. Suas alterações continuam aqui."_s));
    _faixaDoDisco->setVisible(mostrar);
}

QCoro::Task<> EditorDeArquivo::conferirDisco() {
    if (!aberto()) co_return;
    // One look at a time, and none during a save (the save's own write would look like
    // another writer's): a look asked meanwhile follows.
    if (_conferindo || _salvando) {
        _conferirDeNovo = true;
        co_return;
    }
    // A text that opened cut is never written back: its disk is not followed.
    if (_linhaDeBase.endsWith(QStringView(editor_de_arquivo::kMarcaDeCorte))) co_return;
    QPointer<EditorDeArquivo> eu = this;
    _conferindo = true;
    const QString caminho = _caminho;
    const QString real = _caminhoReal;
    const Projeto projeto = _projeto;
    bool removido = false;
    bool lido = false;
    arquivos_do_projeto::TextoLido agora;
    try {
        agora = co_await arquivos_do_projeto::lerTexto(Zona{}, real, projeto, false);
        lido = true;
    } catch (const ErroDeEstado& e) {
        removido = arquivoAusente(e.mensagem());
    } catch (const std::exception& e) {
        removido = arquivoAusente(QString::fromUtf8(e.what()).remove(u"Bad state: "_s));
    }
    if (!eu) co_return;
    _conferindo = false;
    if (_caminho != caminho) co_return;
    // Not readable now for another reason (no connection, the door): nothing is known.
    if (!lido && !removido) {
        if (std::exchange(_conferirDeNovo, false)) assincrono::soltar(conferirDisco(), u"[editor] disco: "_s);
        co_return;
    }
    if (lido && agora.bytes == _bytesDeBase) {
        _noDisco = NoDisco::igual;
    } else if (lido && !alterado()) {
        // Nothing unsaved: the other writer's text is taken in, where the person was.
        _trocarTexto(_tomarTexto(agora));
        _montarArquivo();
        _noDisco = NoDisco::igual;
    } else {
        _noDisco = removido ? NoDisco::removido : NoDisco::mudou;
        _textoNoDisco = lido ? agora.texto : QString();
        _bytesNoDisco = lido ? std::optional(agora.bytes) : std::nullopt;
    }
    // A file that came back in the folder is watched again.
    if (!_projeto.remoto() && !_projeto.naRede() && !_vigia->files().contains(_caminhoReal) &&
        QFileInfo::exists(_caminhoReal))
        _vigia->addPath(_caminhoReal);
    _mostrarNoDisco();
    _atualizar();
    if (std::exchange(_conferirDeNovo, false)) assincrono::soltar(conferirDisco(), u"[editor] disco: "_s);
}

QCoro::Task<> EditorDeArquivo::_gravar(std::optional<QByteArray> esperado, bool semConferir) {
    QPointer<EditorDeArquivo> eu = this;
    const QString caminho = _caminho;
    const QString texto = _codigo->toPlainText();
    const bool marca = _marcaDeOrdem;
    const ControladorDeCodigo* controlador = _controlador.get();
    _salvando = true;
    _erro->setVisible(false);
    _atualizar();
    QString falha;
    bool mudou = false;
    try {
        QString alvo = caminho;
        if (!_projeto.remoto() && !_projeto.naRede())
            alvo = arquivos_do_projeto::confinar(Zona{}, caminho, _projeto);
        arquivos_do_projeto::OpcoesDeGravacaoDoProjeto opcoes;
        // The person's save: the text as typed (after the byte-order mark it opened with), no
        // format adaptation, no approval step, written only over the bytes it was made from.
        opcoes.adaptarFormato = false;
        opcoes.porIA = false;
        opcoes.pelaPessoa = true;
        if (!semConferir)
            opcoes.estadoEsperado = arquivos_do_projeto::EstadoEsperado{esperado, esperado.has_value()};
        co_await arquivos_do_projeto::gravar(Zona{}, alvo, marca ? QString(QChar(0xFEFF)) + texto : texto,
                                             _projeto, opcoes);
    } catch (const arquivos_do_projeto::ArquivoMudou&) {
        mudou = true;
    } catch (const ErroDeEstado& e) {
        falha = e.mensagem();
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    if (!eu) co_return;
    _salvando = false;
    if (mudou) {
        // Another writer got there first: nothing was written; the person sees both.
        _atualizar();
        co_await conferirDisco();
        if (!eu) co_return;
        if (_noDisco == NoDisco::igual) _noDisco = NoDisco::mudou;
        _mostrarNoDisco();
        co_await resolverConflito();
        co_return;
    }
    if (!falha.isEmpty()) {
        _erro->setText(idioma::t(semPrefixoDeExcecao(falha)));
        _erro->setVisible(true);
        _atualizar();
        co_return;
    }
    // Edits typed during the save stay unsaved; another file opened meanwhile keeps its own.
    if (_caminho == caminho && _controlador.get() == controlador) {
        _linhaDeBase = texto;
        _bytesDeBase = editor_de_arquivo::bytesDoTexto(texto, marca);
        _noDisco = NoDisco::igual;
        _mostrarNoDisco();
        // A file written anew (it was gone) is watched again.
        if (!_projeto.remoto() && !_projeto.naRede() && !_vigia->files().contains(_caminhoReal))
            _vigia->addPath(_caminhoReal);
    }
    AvisoNoTopo::esconderAvisos();
    DescricaoDoAviso aviso = DescricaoDoAviso::deTexto(idioma::t(u"Arquivo salvo"_s));
    aviso.duracaoMs = 900;
    AvisoNoTopo::avisarNoTopo(this, aviso);
    _atualizar();
    Q_EMIT salvou(caminho);
    if (std::exchange(_conferirDeNovo, false)) assincrono::soltar(conferirDisco(), u"[editor] disco: "_s);
}

QCoro::Task<> EditorDeArquivo::_tomarDoDisco() {
    QPointer<EditorDeArquivo> eu = this;
    // The disk's text replaces the edits the person chose to drop: read anew, as it is now.
    const QString caminho = _caminho;
    QString falha;
    arquivos_do_projeto::TextoLido agora;
    try {
        agora = co_await arquivos_do_projeto::lerTexto(Zona{}, _caminhoReal, _projeto, false);
    } catch (const ErroDeEstado& e) {
        falha = e.mensagem();
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    if (!eu || _caminho != caminho) co_return;
    if (!falha.isEmpty()) {
        AvisoNoTopo::avisarNoTopo(this, idioma::t(semPrefixoDeExcecao(falha)));
        co_return;
    }
    _trocarTexto(_tomarTexto(agora));
    _noDisco = NoDisco::igual;
    _montarArquivo();
    _mostrarNoDisco();
    _atualizar();
}

QCoro::Task<> EditorDeArquivo::resolverConflito() {
    if (!aberto() || !isVisible() || _noDisco == NoDisco::igual) co_return;
    QPointer<EditorDeArquivo> eu = this;
    const bool removido = _noDisco == NoDisco::removido;
    const DiffProfissional diff = DiffProfissional::criar(_textoNoDisco, _codigo->toPlainText());
    auto construir = [diff, removido](largura::Painel& painel) -> QWidget* {
        const tema::Cores& c = tema::atual().cores();
        QPointer<largura::Painel> p(&painel);
        QVBoxLayout* linhas = nullptr;
        QHBoxLayout* botoes = nullptr;
        QWidget* w = dialogos_da_conta::corpo(
            u"conflito-do-editor"_s,
            idioma::t(removido ? u"Este arquivo saiu do disco"_s : u"Este arquivo mudou no disco"_s), &linhas,
            &botoes);
        auto* explica = componentes::textoSimples(
            idioma::t(
                removido ? u"Ele foi apagado ou movido depois que você o abriu. Salvar o cria de novo com "
                           u"o seu texto."_s
                         : u"Outro programa gravou este arquivo depois que você o abriu. Compare e escolha o "
                           u"que fica: nada foi gravado ainda."_s),
            tema::Papel::corpo, c.naSuperficieVariante);
        explica->setObjectName(u"explicacao-do-conflito"_s);
        explica->setWordWrap(true);
        linhas->addWidget(explica);
        if (!removido) {
            auto* contagem = componentes::textoSimples(
                idioma::t(u"Do disco para o seu: +%1  \u2212%2"_s).arg(diff.adicionadas).arg(diff.removidas),
                tema::Papel::legenda, c.naSuperficieVariante);
            contagem->setObjectName(u"contagem-do-conflito"_s);
            linhas->addWidget(contagem);
            auto* lista = new QListWidget;
            lista->setObjectName(u"linhas-do-conflito"_s);
            lista->setFont(tema::atual().fonte(tema::Papel::monoespacado));
            lista->setFrameShape(QFrame::NoFrame);
            lista->setMinimumHeight(220);
            const QColor verde(0xFF1F9D55);
            for (const HunkDoDiff& h : diff.hunks)
                for (const LinhaDoDiff& l : h.linhas) {
                    // The file's lines are outside text: plain list rows.
                    auto* item = new QListWidgetItem(editor_de_arquivo::linhaDaComparacao(l), lista);
                    const bool mais =
                        l.tipo == TipoLinhaDoDiff::adicionada || l.tipo == TipoLinhaDoDiff::movidaPara;
                    const bool menos =
                        l.tipo == TipoLinhaDoDiff::removida || l.tipo == TipoLinhaDoDiff::movidaDe;
                    item->setForeground(mais ? verde : menos ? c.erro : c.naSuperficieVariante);
                    if (mais || menos) item->setBackground(componentes::comAlfa(mais ? verde : c.erro, 0.08));
                }
            linhas->addWidget(lista, 1);
        }
        auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
        cancelar->setObjectName(u"nao"_s);
        QObject::connect(cancelar, &QPushButton::clicked, w, [p] {
            if (p) p->fechar();
        });
        botoes->addWidget(cancelar);
        if (!removido) {
            auto* deles = componentes::botao(idioma::t(u"Usar o do disco"_s), "tonal");
            deles->setObjectName(u"usar-do-disco"_s);
            QObject::connect(deles, &QPushButton::clicked, w, [p] {
                if (p) p->fechar(QVariant(int(EscolhaDoConflito::usarDoDisco)));
            });
            botoes->addWidget(deles);
        }
        auto* meu = componentes::botao(idioma::t(u"Manter o meu"_s), "preenchido");
        meu->setObjectName(u"manter-o-meu"_s);
        QObject::connect(meu, &QPushButton::clicked, w, [p] {
            if (p) p->fechar(QVariant(int(EscolhaDoConflito::manter)));
        });
        botoes->addWidget(meu);
        return w;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 640;
    opcoes.altura = std::min(600, int(window()->height() * 0.8));
    // Named before the await (see core/base/gcc12.h): the panel it opened is this editor's.
    auto perguntando = largura::abrirPainel(this, std::move(construir), opcoes);
    _pergunta = largura::painelAberto(this);
    const std::optional<QVariant> escolha = co_await std::move(perguntando);
    if (!eu || !escolha || !aberto()) co_return;
    if (escolha->toInt() == int(EscolhaDoConflito::usarDoDisco)) {
        co_await _tomarDoDisco();
        co_return;
    }
    // Kept: written over what the disk held when it was shown (a third writer since is caught
    // again); over a file that went away, only while it is still gone.
    if (_noDisco == NoDisco::removido)
        co_await _gravar(std::nullopt);
    else
        co_await _gravar(_bytesNoDisco, !_bytesNoDisco.has_value());
}
