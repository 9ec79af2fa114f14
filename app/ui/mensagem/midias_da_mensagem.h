#pragma once

// What a message carries besides its text: its images, each with a badge telling whether
// it lives only on this device or also in the account's cloud (a tap moves it); the ready
// files the house model server made for an answer; a note where media were deleted; the
// thumbnails of the media a tool action produced; and the mention chips of a prompt.
// Components: they take plain values; what acts beyond them goes through
// `ServicosDasMidias`, which the start-up code (or a test) fills.

#include "core/app_state/servicos.h"
#include "core/registros/midias_ferramenta.h"
#include "core/registros/models.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/servicos_das_midias.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <functional>
#include <optional>

class PreviaFlutuanteDaMiniatura;

namespace midias_da_mensagem {

// "Mídia excluída" for one, else "Mídias excluídas (n)" (translated).
QString textoDasExcluidas(int quantidade);
// The labels of the first 8 "mencao" parts whose text is a JSON object with a text
// "rotulo"; the others are skipped.
QStringList rotulosDasMencoes(const QList<ContentPart>& partes);
// "label · 2 de 5" for the medium at index 1 of 5.
QString legendaDaMidia(const QString& rotulo, int indice, int total);
// A ready file is fetched only from a secure web address (https with a host).
bool enderecoDoArquivoSeguro(const QString& endereco);
// The picture a medium's cover draws, or none: for the large cover of an image its
// source; else its thumbnail when not empty; else its source when it is an image.
std::optional<QString> imagemDaCapa(const MidiaDaAcao& midia, bool grande);

} // namespace midias_da_mensagem

// The "image" parts of a message's content, each a conversation image card above its
// where-it-lives badge.
class ImagensDaMensagem : public QWidget {
    Q_OBJECT
public:
    // `mensagem` only for messages that are not the person's own (its badges can act).
    ImagensDaMensagem(const QList<ContentPart>& partes, bool minhas, std::optional<Message> mensagem,
                      QWidget* pai = nullptr, const SessaoDaConta& sessao = servicos::sessaoDaConta(),
                      const Provedores& provedores = servicos::provedores());
    // The image viewer on all the message's images at `indice`, the sensitive ones blurred
    // until revealed.
    void abrir(int indice);

private:
    QStringList _caminhos;
    QList<bool> _sensiveis;
    QStringList _mimes;
};

// The where-it-lives badge of one image.
class OndeMoraAImagem : public QWidget {
    Q_OBJECT
public:
    // The move to or from the cloud is what `midias` gives, asked for at each use.
    OndeMoraAImagem(ContentPart parte, std::optional<Message> mensagem, int posicao, QWidget* pai = nullptr,
                    std::function<ServicosDasMidias&()> midias = &servicos_ui::midias);
    bool naNuvem() const { return _parte.naNuvem(); }
    bool podeAgir() const;
    bool ocupado() const { return _ocupado; }
    // The tap: one move at a time.
    void alternar();

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    QCoro::Task<> _mover();
    void _desenhar();

    ContentPart _parte;
    std::optional<Message> _mensagem;
    int _posicao;
    std::function<ServicosDasMidias&()> _midias;
    bool _ocupado = false;
};

// The "arquivo_remoto" parts as chips that save the file.
class ArquivosProntos : public QWidget {
    Q_OBJECT
public:
    explicit ArquivosProntos(const QList<ContentPart>& partes, QWidget* pai = nullptr);
    // Saves the file at a secure address where the person chooses (asked through `midias`).
    static QCoro::Task<bool> baixarArquivo(QWidget* contexto, QString endereco, QString nome,
                                           const ServicosDasMidias& midias = servicos_ui::midias());
};

class MidiasExcluidas : public QFrame {
    Q_OBJECT
public:
    MidiasExcluidas(int quantidade, bool minhas, QWidget* pai = nullptr);
};

// Up to 3 thumbnails of a tool action's media and "+n" for the rest; a tap opens the
// viewer, hovering shows the large cover.
class MiniaturasDaAcao : public QWidget {
    Q_OBJECT
public:
    // A tap opens the viewer `servicos` gives, asked for at each use.
    MiniaturasDaAcao(const QList<MidiaDaAcao>& midias, const QString& rotulo, QWidget* pai = nullptr,
                     std::function<ServicosDasMidias&()> servicos = &servicos_ui::midias);
    const QList<MidiaDaAcao>& midias() const { return _midias; }
    // The cover of one medium (small: 32 x 28 thumbnail; large: the preview's).
    static QWidget* capa(const MidiaDaAcao& midia, bool grande, QWidget* pai = nullptr);
    void abrir(int indice);

private:
    QList<MidiaDaAcao> _midias;
    QString _rotulo;
    std::function<ServicosDasMidias&()> _servicos;
};

// The "mencao" parts of a message as chips (at most 8).
class FichasDeMencoesDaMensagem : public QWidget {
    Q_OBJECT
public:
    explicit FichasDeMencoesDaMensagem(const QList<ContentPart>& partes, QWidget* pai = nullptr);
    const QStringList& rotulos() const { return _rotulos; }

private:
    QStringList _rotulos;
};
