// What every screen reads of a generated video's job record.

#include "core/video/video_gerado.h"
#include "apoio/idioma_de_teste.h"

#include "core/texto/idioma.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// `fase` wins over `estado`: generating with a state of "fila" reads as generating. In the queue,
// 3.9 is cut to 3, 1 has its own wording, and a position given as the text "3" counts as unknown.
// An unrecognised phase falls back to the generating title, and an empty record to the waiting
// one.
TEST(VideoGerado, PhaseTitlesFollowPhaseThenStateThenQueue) {
    struct Caso {
        Json registro;
        QString titulo;
    } casos[] = {
        {Json::object(), u"Aguardando informação da fila"_s},
        {Json{{"fase", "fila"}, {"posicao", 3}}, u"3º na fila"_s},
        {Json{{"fase", "fila"}, {"posicao", 3.9}}, u"3º na fila"_s},
        {Json{{"estado", "fila"}, {"posicao", 1}}, u"Próximo da fila"_s},
        {Json{{"fase", "fila"}, {"posicao", "3"}}, u"Aguardando informação da fila"_s},
        {Json{{"fase", "esperando_placa"}}, u"Esperando a placa"_s},
        {Json{{"fase", "gerando"}, {"estado", "fila"}}, u"Gerando o vídeo"_s},
        {Json{{"fase", "finalizando"}}, u"Finalizando o vídeo"_s},
        {Json{{"estado", "pronto"}}, u"Vídeo pronto"_s},
        {Json{{"estado", "cancelado"}}, u"Vídeo cancelado"_s},
        {Json{{"fase", "expirado"}}, u"Vídeo expirado"_s},
        {Json{{"estado", "erro"}}, u"O vídeo não saiu"_s},
        {Json{{"fase", "outra-coisa"}}, u"Gerando o vídeo"_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(video_gerado::tituloDaFaseDoVideo(c.registro), c.titulo) << c.registro.dump();
}

TEST(VideoGerado, FinalStatesAspectWidthsAndNames) {
    for (const char* e : {"pronto", "erro", "cancelado", "expirado"})
        EXPECT_TRUE(video_gerado::videoTerminou(Json{{"estado", e}})) << e;
    // Just `estado` ends a video: the same word "pronto" in `fase` does not.
    for (const Json& r : {Json::object(), Json{{"estado", "gerando"}}, Json{{"fase", "pronto"}}})
        EXPECT_FALSE(video_gerado::videoTerminou(r)) << r.dump();

    // The ratio is width over height, 9 / 16 = 0.5625; a record without a format is taken as 16:9.
    EXPECT_DOUBLE_EQ(video_gerado::proporcaoDoVideo(Json{{"formato", "9:16"}}), 0.5625);
    EXPECT_DOUBLE_EQ(video_gerado::proporcaoDoVideo(Json{{"formato", "1:1"}}), 1.0);
    EXPECT_DOUBLE_EQ(video_gerado::proporcaoDoVideo(Json::object()), 16.0 / 9.0);
    EXPECT_EQ(video_gerado::larguraMaximaDoVideo(Json{{"formato", "9:16"}}), 230);
    EXPECT_EQ(video_gerado::larguraMaximaDoVideo(Json{{"formato", "1:1"}}), 300);
    EXPECT_EQ(video_gerado::larguraMaximaDoVideo(Json{{"formato", "4:3"}}), 380);

    // The id is cut to its first 8 characters; a shorter one is used whole.
    EXPECT_EQ(video_gerado::nomeDoVideoGerado(u"abcdefghijk"_s), u"video-gerado-abcdefgh.mp4"_s);
    EXPECT_EQ(video_gerado::nomeDoVideoGerado(u"abcde"_s), u"video-gerado-abcde.mp4"_s);
    EXPECT_EQ(video_gerado::nomeParaSalvar(u"abcde"_s), u"video-lumora-abcde.mp4"_s);
    EXPECT_TRUE(video_gerado::pastaDosVideosGerados().endsWith(u"/videos/gerados"_s));
    // The folder has to exist once its path is given, since files are opened in it directly.
    EXPECT_TRUE(QFileInfo(video_gerado::pastaDosVideosGerados()).isDir());
}

TEST(VideoGerado, PhaseTitlesAreTranslated) {
    Idioma::aplicar(u"en"_s);
    EXPECT_EQ(video_gerado::tituloDaFaseDoVideo(Json{{"fase", "fila"}, {"posicao", 4}}),
              u"#4 in the queue"_s);
    Idioma::aplicar(u"ja"_s);
    EXPECT_EQ(video_gerado::tituloDaFaseDoVideo(Json{{"estado", "pronto"}}), u"動画ができました"_s);
    // The language is shared by the whole process, and the other title tests expect Portuguese, so
    // it is put back here.
    apoio::refazerIdioma();
}
